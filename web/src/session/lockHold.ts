import { onUnmounted, watchEffect } from 'vue'

// Work the auto-lock must not cut off: a payment request on its way. While a hold stands a lock
// that comes due waits, and it comes the moment the last hold is let go, once the answer is in.
let holds = 0
let onReleased: (() => void) | null = null

export function lockHeld(): boolean {
  return holds > 0
}

/** Runs `lock` as soon as no hold stands (at once when none does). */
export function lockWhenReleased(lock: () => void): void {
  if (holds === 0) lock()
  else onReleased = lock
}

/** Forgets a lock that was waiting for the holds to go (the cashier touched the screen). */
export function cancelWaitingLock(): void {
  onReleased = null
}

/** Holds the auto-lock off while `when` is true, for the life of the calling component. */
export function useLockHold(when: () => boolean): void {
  let holding = false
  const set = (on: boolean) => {
    if (on === holding) return
    holding = on
    holds += on ? 1 : -1
    if (holds > 0 || !onReleased) return
    const lock = onReleased
    onReleased = null
    lock()
  }
  watchEffect(() => set(when()))
  onUnmounted(() => set(false))
}
