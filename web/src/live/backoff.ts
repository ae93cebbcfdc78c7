export const FIRST_DELAY_MS = 1000
export const MAX_DELAY_MS = 15000

/** The delay after `delay`: doubled, capped at 15 s (so 8 s is followed by 15 s, not 16 s). */
export function nextDelay(delay: number): number {
  return Math.min(delay * 2, MAX_DELAY_MS)
}
