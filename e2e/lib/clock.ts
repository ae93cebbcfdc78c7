// The page's fake clock, moved the way real time moves for a station whose POS server answers.
//
// The app gives up on a read after 10 s. A test that jumps the fake clock while a real call is
// still on its way makes that call look unanswered, and the station rightly says "Kassa serveri
// javob bermadi". So the clock moves in steps of at most a second, and only while no call of the
// page is waiting for its answer (the event stream aside: it stays open by design).
import type { Page, Request } from 'playwright-core'

const STEP_MS = 1000
const SETTLE_MS = 25
const QUIET_LIMIT_MS = 15_000

const openCalls = new WeakMap<Page, Set<Request>>()

/**
 * Installs the fake clock and starts watching the page's calls. A `frozen` clock stands still a
 * second ahead; that second is reckoned once the clock is in, since on a busy machine installing
 * it can take longer than a second and a pause in the past is refused.
 */
export async function installClock(page: Page, frozen = false): Promise<void> {
  watchCalls(page)
  await page.clock.install()
  if (frozen) await page.clock.pauseAt(Date.now() + 1000)
}

/** Moves the page's fake clock by `ms`, letting every call it starts be answered on the way. */
export async function runClock(page: Page, ms: number): Promise<void> {
  for (let left = ms; left > 0; left -= STEP_MS) {
    await callsAnswered(page)
    await page.clock.runFor(Math.min(STEP_MS, left))
  }
  await callsAnswered(page)
}

function watchCalls(page: Page): void {
  if (openCalls.has(page)) return
  const open = new Set<Request>()
  openCalls.set(page, open)
  page.on('request', (r) => {
    const path = new URL(r.url()).pathname
    if (path.startsWith('/api/') && path !== '/api/events') open.add(r)
  })
  page.on('requestfinished', (r) => open.delete(r))
  page.on('requestfailed', (r) => open.delete(r))
}

async function callsAnswered(page: Page): Promise<void> {
  const open = openCalls.get(page)
  if (!open) throw new Error('runClock needs the clock from installClock')
  const giveUp = Date.now() + QUIET_LIMIT_MS
  // The pause lets a call that a timer just started be reported, and an answer just received be
  // handled by the page, before the clock moves again.
  do {
    await new Promise((resolve) => setTimeout(resolve, SETTLE_MS))
    if (Date.now() > giveUp) {
      throw new Error(`calls still unanswered: ${[...open].map((r) => r.url()).join(', ')}`)
    }
  } while (open.size > 0)
}
