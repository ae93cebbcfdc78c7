import { ref, watch } from 'vue'
import type { Shift } from 'tormo-contract'
import { api } from '../api/api'
import { appState } from '../state/appState'

/**
 * The shift as the POS server last reported it, shared by every header: undefined while
 * nothing is known, null when no shift is open. A failed request tells nothing about the
 * shift, so it keeps what was known; a header made for the next screen starts from it.
 */
export const knownShift = ref<Shift | null | undefined>(undefined)

export async function loadShift(): Promise<void> {
  try {
    const answer = await api.shift()
    const s = answer?.report?.shift
    knownShift.value = s && !s.closedAt ? s : null
  } catch {
    // unknown, not closed: the last answer stands
  }
}

// The next cashier to sign in starts from nothing known.
watch(
  () => appState.session,
  (session) => {
    if (!session) knownShift.value = undefined
  },
)
