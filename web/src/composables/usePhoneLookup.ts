import { computed, ref, shallowRef, watch } from 'vue'
import { withToast } from './reportFailure'
import { fullPhone, LOCAL_DIGITS, notAMobile } from '../guests/phone'

/**
 * Looks a guest up as the nine digits are typed. Every change of the digits makes any lookup
 * still on its way out of date, so a late answer (or error) never brings back a card for a
 * number that is no longer on screen. A number outside the mobile networks' codes (a landline,
 * a code newer than our list) is looked up all the same: `notMobile` only asks the cashier to
 * check the number.
 */
export function usePhoneLookup<T>(
  find: (phone: string) => Promise<T | null>,
  ready: () => boolean = () => true,
  initialDigits = '',
) {
  const digits = ref(initialDigits)
  const found = shallowRef<T | null>(null)
  const notFound = ref(false)
  const busy = ref(false)
  const notMobile = computed(() => notAMobile(digits.value))
  let latest = 0

  async function lookup(): Promise<void> {
    const mine = ++latest
    found.value = null
    notFound.value = false
    busy.value = false
    if (digits.value.length !== LOCAL_DIGITS || !ready()) return
    busy.value = true
    const answer = await withToast(async () => {
      try {
        return { guest: await find(fullPhone(digits.value)) }
      } catch (e) {
        if (mine !== latest) return undefined // a newer lookup owns the dialog
        throw e
      }
    })
    if (mine !== latest) return
    busy.value = false
    if (!answer) return
    found.value = answer.guest
    notFound.value = answer.guest === null
  }

  watch(digits, () => void lookup())

  return { digits, found, notFound, busy, notMobile, lookup }
}
