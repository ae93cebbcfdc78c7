// How a failed call reaches the cashier. The API layer only throws; the screens decide, here,
// what the cashier sees of it.
import { ApiError } from '../api/request'
import { showToast } from '../state/appState'

/**
 * Shows a failed call to the cashier as a red toast. Never a 401: by then the session has
 * ended and the PIN screen is showing.
 */
export function reportFailure(e: unknown): void {
  if (e instanceof ApiError && e.status === 401) return
  showToast(e instanceof Error && e.message ? e.message : String(e), true)
}

/** Runs a cashier's action; a failure is reported and gives no result. */
export async function withToast<T>(operation: () => Promise<T>): Promise<T | undefined> {
  try {
    return await operation()
  } catch (e) {
    reportFailure(e)
    return undefined
  }
}
