/**
 * Reloads of one record asked for faster than they are answered (a burst of live events for one
 * table) become at most one in flight and one waiting: every ask while one is on its way is
 * served by the one after it, which starts once that one has ended, so the screen ends current
 * with a handful of requests.
 */
export function coalesce(load: () => Promise<void>): () => Promise<void> {
  let inFlight: Promise<void> | undefined
  let waiting: Promise<void> | undefined

  function start(): Promise<void> {
    const run = load().finally(() => {
      if (inFlight === run) inFlight = undefined
    })
    inFlight = run
    return run
  }

  return () => {
    if (waiting) return waiting
    if (!inFlight) return start()
    waiting = inFlight
      .catch(() => {})
      .then(() => {
        waiting = undefined
        return start()
      })
    return waiting
  }
}
