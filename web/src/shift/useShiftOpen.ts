import { computed, onMounted, ref, watch } from 'vue'
import { api } from '../api/api'
import { useEvents } from '../live/live'
import { shiftDialogOpen } from './shiftDialogOpen'

type Known = 'unknown' | 'open' | 'closed'

/**
 * Whether the till has an open shift, for screens that must tell the cashier before taking a
 * payment. Loaded when the screen appears, on every "shift" event and whenever the shift dialog
 * closes. `closed` is true only when the server said so: a failed request leaves it false, and
 * the payment itself will then meet the server's own refusal.
 */
export function useShiftOpen() {
  const known = ref<Known>('unknown')
  let latest = 0

  async function reload(): Promise<void> {
    const mine = ++latest
    let next: Known = 'unknown'
    try {
      const s = (await api.shift())?.report?.shift
      next = s && !s.closedAt ? 'open' : 'closed'
    } catch {
      // Unknown: nothing to claim either way.
    }
    // An older answer arriving after a newer one must not overwrite it.
    if (mine === latest) known.value = next
  }

  onMounted(reload)
  useEvents((e) => {
    if (e.kind === 'shift') void reload()
  })
  watch(shiftDialogOpen, (isOpen) => {
    if (!isOpen) void reload()
  })

  return { closed: computed(() => known.value === 'closed'), reload }
}
