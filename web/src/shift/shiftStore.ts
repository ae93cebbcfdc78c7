// The shift as the POS server last reported it, one store for every screen: the header's shift
// line, the payment's "no shift open" check and the shift dialog all load it through here.
import { computed, effectScope, onMounted, onUnmounted, ref, watch } from 'vue'
import type { Shift, ShiftReport } from 'tormo-contract'
import { api } from '../api/api'
import { newestAnswer } from '../composables/newestAnswer'
import { subscribeEvents, subscribeReconnect } from '../live/live'
import { appState } from '../state/appState'
import { shiftDialogOpen } from './shiftDialogOpen'

/**
 * Undefined while nothing is known, null when no shift is open. A failed request tells nothing
 * about the shift, so it keeps what was known; a header made for the next screen starts from it.
 */
export const knownShift = ref<Shift | null | undefined>(undefined)
/** Whether the newest request was answered: a failure leaves the shift known, not confirmed. */
const confirmed = ref(false)
const answers = newestAnswer()

/**
 * Asks the POS server for the shift's report. An older answer arriving after a newer one must
 * not overwrite what that one says. A failure is thrown to the caller as well.
 */
export async function fetchShift(): Promise<ShiftReport | null> {
  const take = answers()
  try {
    const report = (await api.shift()).report ?? null
    if (take()) {
      const s = report?.shift
      knownShift.value = s && !s.closedAt ? s : null
      confirmed.value = true
    }
    return report
  } catch (e) {
    if (take()) confirmed.value = false
    throw e
  }
}

/** Loads the shift; a failure only leaves it unconfirmed. */
export async function loadShift(): Promise<void> {
  await fetchShift().catch(() => {})
}

// While any screen shows the shift, one request per "shift" event, per return of the event
// stream and per closing of the shift dialog, however many screens show it.
let users = 0
let stopFollowing: (() => void) | undefined

function follow(): () => void {
  const stopEvents = subscribeEvents((e) => {
    if (e.kind === 'shift') void loadShift()
  })
  const stopReconnect = subscribeReconnect(() => void loadShift())
  // Detached from the screen that happens to be the first: the watch outlives it while others
  // still show the shift.
  const scope = effectScope(true)
  scope.run(() =>
    watch(shiftDialogOpen, (isOpen) => {
      if (!isOpen) void loadShift()
    }),
  )
  return () => {
    stopEvents()
    stopReconnect()
    scope.stop()
  }
}

/** The shift for a screen that shows it: loaded when the screen appears, then kept current. */
export function useShift() {
  onMounted(() => {
    if (users++ === 0) stopFollowing = follow()
    void loadShift()
  })
  onUnmounted(() => {
    if (--users === 0) stopFollowing?.()
  })
  return knownShift
}

/**
 * Whether the till has no open shift, for screens that must tell the cashier before taking a
 * payment. True only when the server said so: after a failed request it is false, and the
 * payment itself will then meet the server's own refusal.
 */
export function useShiftOpen() {
  useShift()
  return {
    closed: computed(() => confirmed.value && knownShift.value === null),
    reload: loadShift,
  }
}

// The next cashier to sign in starts from nothing known.
watch(
  () => appState.session,
  (session) => {
    if (!session) {
      knownShift.value = undefined
      confirmed.value = false
    }
  },
)
