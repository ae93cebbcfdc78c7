import { ref } from 'vue'
import type { Guest } from 'tormo-contract'
import { api } from '../api/api'
import { withToast } from '../composables/reportFailure'
import { translate } from '../i18n/translate'
import { showToast } from '../state/appState'

/**
 * The table screen's guest drawer: attaching closes it; detaching keeps it open, so that once
 * the reloaded check has no guest the attach drawer takes the card's place.
 */
export function useGuestDrawer(tableId: () => string, reload: () => Promise<unknown>) {
  const open = ref(false)

  const save = (guest: Guest | null) =>
    withToast(async () => {
      await api.attachGuest(tableId(), guest)
      return true
    })

  async function attach(guest: Guest | null): Promise<void> {
    open.value = false
    if (!(await save(guest))) return
    if (guest) showToast(translate('guestAttached'))
    await reload()
  }

  async function detach(): Promise<void> {
    if (await save(null)) await reload()
  }

  return { open, attach, detach }
}
