import { ref } from 'vue'
import { ApiError } from '../api/request'
import { reportFailure, withToast } from '../composables/reportFailure'
import { showToast } from '../state/appState'

interface PendingConfirm {
  reason: string
  run: (managerPin: string) => Promise<unknown>
  success: string
  after?: () => void
}

/**
 * Operations the POS server may refuse until a manager confirms: the first try goes without a
 * PIN; a 403 opens the manager PIN prompt, and its PIN is used for exactly one more try. With
 * `askAgain`, a 403 to that try (a wrong PIN) opens the prompt again with the server's new
 * message, so the manager can correct the PIN without the cashier starting over.
 */
export function useManagerPin(options: { askAgain?: boolean } = {}) {
  const pending = ref<PendingConfirm | null>(null)

  async function withManagerPin(
    success: string,
    run: (managerPin: string) => Promise<unknown>,
    after?: () => void,
  ): Promise<void> {
    try {
      await run('')
    } catch (e) {
      if (e instanceof ApiError && e.status === 403) {
        pending.value = { reason: e.message, run, success, after }
      } else {
        reportFailure(e)
      }
      return
    }
    showToast(success)
    after?.()
  }

  async function confirm(pin: string): Promise<void> {
    const req = pending.value
    pending.value = null
    if (!req) return
    let refusedAgain: ApiError | undefined
    const ok = await withToast(async () => {
      try {
        await req.run(pin)
      } catch (e) {
        if (!(options.askAgain && e instanceof ApiError && e.status === 403)) throw e
        refusedAgain = e
        return false
      }
      return true
    })
    if (refusedAgain) pending.value = { ...req, reason: refusedAgain.message }
    else if (ok) {
      showToast(req.success)
      req.after?.()
    }
  }

  function cancel(): void {
    pending.value = null
  }

  return { pending, withManagerPin, confirm, cancel }
}
