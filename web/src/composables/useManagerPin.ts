import { ref } from 'vue'
import { ApiError } from '../api/request'
import { useAction } from './useAction'

interface PendingConfirm {
  reason: string
  run: (managerPin: string) => Promise<unknown>
  success?: string
  after?: (answer: unknown) => void
}

/** The POS server's 403: the operation needs a manager's PIN, or the PIN given was wrong. */
const asksForManager = (e: unknown): e is ApiError => e instanceof ApiError && e.status === 403

/**
 * Operations the POS server may refuse until a manager confirms: the first try goes without a
 * PIN; a 403 opens the manager PIN prompt, and its PIN is used for exactly one more try. With
 * `askAgain`, a 403 to that try (a wrong PIN) opens the prompt again with the server's new
 * message, so the manager can correct the PIN without the cashier starting over. A screen that
 * takes the PIN up front (the loyalty drawer's field) tries it as the prompt's PIN is tried.
 */
export function useManagerPin(options: { askAgain?: boolean } = {}) {
  const pending = ref<PendingConfirm | null>(null)
  // Actions on different lines of a check may each wait for their answer.
  const action = useAction({ overlap: true })

  /** One try; a 403 opens the prompt when `ask`, else it is a red toast like any failure. */
  function attempt(req: PendingConfirm, pin: string, ask: boolean): Promise<boolean> {
    return action.run(() => req.run(pin), {
      success: req.success,
      done: req.after,
      answers: (e) => {
        if (!ask || !asksForManager(e)) return false
        pending.value = { ...req, reason: e.message }
        return true
      },
    })
  }

  async function withManagerPin(
    success: string,
    run: (managerPin: string) => Promise<unknown>,
    after?: () => void,
  ): Promise<void> {
    await attempt({ reason: '', run, success, after }, '', true)
  }

  /** The prompt's PIN, for the operation it was opened for. */
  async function confirm(pin: string): Promise<void> {
    const req = pending.value
    pending.value = null
    if (req) await attempt(req, pin, !!options.askAgain)
  }

  /** A PIN typed before the first try; tells whether the server took it. */
  function withPin<T>(
    pin: string,
    run: (managerPin: string) => Promise<T>,
    after: (answer: T) => void,
  ) {
    return attempt({ reason: '', run, after: after as (answer: unknown) => void }, pin, false)
  }

  function cancel(): void {
    pending.value = null
  }

  return { pending, busy: action.busy, withManagerPin, confirm, withPin, cancel }
}
