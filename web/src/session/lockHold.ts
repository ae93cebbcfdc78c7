import { onUnmounted, watchEffect } from 'vue'

// Work that the auto-lock must not throw away: a payment with parts entered, or a request on
// its way. While any hold stands, the lock timer starts over instead of signing out.
let holds = 0

export function lockHeld(): boolean {
  return holds > 0
}

/** Holds the auto-lock off while `when` is true, for the life of the calling component. */
export function useLockHold(when: () => boolean): void {
  let holding = false
  const set = (on: boolean) => {
    if (on === holding) return
    holding = on
    holds += on ? 1 : -1
  }
  watchEffect(() => set(when()))
  onUnmounted(() => set(false))
}
