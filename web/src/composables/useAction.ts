import { computed, ref } from 'vue'
import { showToast } from '../state/appState'
import { reportFailure } from './reportFailure'

export interface ActionSteps<T> {
  /** Shown as a toast once the server took it. */
  success?: string
  /** Runs with the answer, the action still busy. */
  done?: (answer: T) => unknown
  /**
   * A failure the caller answers itself (a 403 that asks for a manager): true keeps it from the
   * red toast.
   */
  answers?: (e: unknown) => boolean
  /** Runs after a failure was shown, the action still busy (to load the server's state). */
  failed?: (e: unknown) => unknown
}

/**
 * A cashier's action on the POS server: `busy` while it is on its way, the success toast when
 * the server took it, the failure reported (never a 401: the PIN screen is showing by then).
 * One at a time: a tap while the action is busy is ignored, so one tap makes one request.
 * `overlap` lets independent runs go side by side (actions on different lines of a check).
 */
export function useAction(options: { overlap?: boolean } = {}) {
  const running = ref(0)
  const busy = computed(() => running.value > 0)

  /** Tells whether the server took it; false too when ignored as a second tap. */
  async function run<T>(operation: () => Promise<T>, steps: ActionSteps<T> = {}): Promise<boolean> {
    if (busy.value && !options.overlap) return false
    running.value++
    try {
      let answer: T
      try {
        answer = await operation()
      } catch (e) {
        if (!steps.answers?.(e)) reportFailure(e)
        await steps.failed?.(e)
        return false
      }
      if (steps.success) showToast(steps.success)
      await steps.done?.(answer)
      return true
    } finally {
      running.value--
    }
  }

  return { busy, run }
}
