export interface TapSeries {
  count: number
  firstAt: number
}

const WINDOW_MS = 3000
const TAPS = 7

/** Counts a tap on the logo; true when it completes seven taps within 3 s of the first. */
export function countTap(series: TapSeries, now: number): boolean {
  if (now - series.firstAt > WINDOW_MS) {
    series.count = 1
    series.firstAt = now
  } else {
    series.count += 1
  }
  if (series.count >= TAPS) {
    series.count = 0
    return true
  }
  return false
}
