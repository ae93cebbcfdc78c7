/**
 * A screen's reloads of a record never start closer together than this: a burst of live events
 * (60 for one table within 74 ms) is then a couple of reloads however fast each is answered,
 * and a lone event still reloads at once.
 */
export const RELOAD_SPACING_MS = 250

const pause = (ms: number) =>
  ms > 0 ? new Promise<void>((resolve) => setTimeout(resolve, ms)) : Promise.resolve()

/**
 * Reloads of one record asked for faster than they are answered become at most one in flight
 * and one waiting: every ask while one is on its way is served by the one after it, which
 * starts once that one has ended and `spacingMs` after it started, so the screen ends current
 * with a handful of requests.
 */
export function coalesce(load: () => Promise<void>, spacingMs = 0): () => Promise<void> {
  let inFlight: Promise<void> | undefined
  let waiting: Promise<void> | undefined
  let lastStart = -Infinity

  function start(): Promise<void> {
    lastStart = Date.now()
    const run = load().finally(() => {
      if (inFlight === run) inFlight = undefined
    })
    inFlight = run
    return run
  }

  return () => {
    if (waiting) return waiting
    if (!inFlight && Date.now() - lastStart >= spacingMs) return start()
    waiting = (inFlight ?? Promise.resolve())
      .catch(() => {})
      .then(() => pause(lastStart + spacingMs - Date.now()))
      .then(() => {
        waiting = undefined
        return start()
      })
    return waiting
  }
}
