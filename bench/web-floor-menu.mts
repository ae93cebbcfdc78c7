// Web app rendering on a large branch: a floor of 300 open checks and a menu of 2,000 items.
// Times from the floor answer's arrival to the DOM holding the cards (first render and
// re-render after a live event), and per search keystroke in the menu pane, and prints them as
// a table against their goals; a figure more than 1.5× its goal prints a "REGRESSION:" line
// and the exit status is 1. BEFORE_WEB_DIR=/an/older/web/dist measures that build alongside,
// page load by page load in turn; TRACE=0 leaves out the Chromium traces of the first render
// and the keystrokes; ROUNDS sets the page loads per build (default 3); WEB_DIR replaces web/dist
// (a build made with `vite build --minify false` gives readable names in the script profile).
// Run: node --import tsx bench/web-floor-menu.mts   (the launcher at build/release/tormo
// serving web/dist, or the Vite preview server with TORMO_E2E_FRONT=preview). Never part of
// the test run.
import { join } from 'node:path'
import type { Page } from 'playwright-core'
import { launchBrowser, tapPin } from '../e2e/lib/browser.ts'
import { repoRoot } from '../e2e/lib/processes.ts'
import { startSim } from '../e2e/lib/sim.ts'
import { startFront, type Station } from '../e2e/lib/station.ts'
import { median, printFigures } from './lib/report.ts'
import { printTraces, profileScript, traceMainThread, type TraceEntry } from './lib/trace.ts'

const TABLES = 300
const ITEMS = 2000
const RERENDERS = 5
const ROUNDS = Number(process.env.ROUNDS ?? 3)
const SEARCH = 'taom 19'
const LINES = ['taom-1', 'taom-2', 'taom-3', 'taom-4'].map((menuItemId, i) => ({
  menuItemId,
  qty: i + 1,
  comment: '',
  modifiers: [],
}))

interface Round {
  firstRender: number
  rerenders: number[]
  keystrokes: number[]
}
type Traces = Record<string, TraceEntry[]>

const sim = await startSim()
const builds: { name: string; dir: string; front?: Station }[] = [
  ...(process.env.BEFORE_WEB_DIR ? [{ name: 'before', dir: process.env.BEFORE_WEB_DIR }] : []),
  { name: 'after', dir: process.env.WEB_DIR ?? join(repoRoot, 'web/dist') },
]
const browser = await launchBrowser()

async function api(path: string, token: string, body?: unknown): Promise<unknown> {
  const res = await fetch(sim.url + path, {
    method: body === undefined ? 'GET' : 'POST',
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  })
  if (!res.ok) throw new Error(`${path}: ${res.status} ${await res.text()}`)
  return res.json()
}

const floorRenders = (page: Page) =>
  page.evaluate(() => (window as unknown as { floorRenders: number[] }).floorRenders)

// In the page: time from the moment the /api/floor body has been read to the next change of
// the document with the cards in it (JSON parsing, reactivity and patching included).
function watchFloorRenders(): void {
  const w = window as unknown as { floorRenders: number[] }
  w.floorRenders = []
  let answeredAt = 0
  const text = Response.prototype.text
  Response.prototype.text = async function (this: Response) {
    const body = await text.call(this)
    if (this.url.endsWith('/api/floor')) answeredAt = performance.now()
    return body
  }
  addEventListener('DOMContentLoaded', () => {
    new MutationObserver(() => {
      if (answeredAt && document.querySelector('.oc')) {
        w.floorRenders.push(performance.now() - answeredAt)
        answeredAt = 0
      }
    }).observe(document.body, { childList: true, subtree: true, characterData: true })
  })
}

// In the page: types the text into the menu's search, one keystroke at a time, and times each
// from the input event to the grid being patched.
async function typeSearch(text: string): Promise<number[]> {
  const input = document.querySelector<HTMLInputElement>('.pane input.field')!
  // Vue patches the document in a microtask; a message posted now arrives after it.
  const channel = new MessageChannel()
  const times: number[] = []
  for (let i = 1; i <= text.length; i++) {
    const t0 = performance.now()
    input.value = text.slice(0, i)
    input.dispatchEvent(new Event('input'))
    await new Promise<void>((resolve) => {
      channel.port1.onmessage = () => resolve()
      channel.port2.postMessage(0)
    })
    times.push(performance.now() - t0)
    await new Promise((r) => setTimeout(r, 50))
  }
  return times
}

/**
 * Runs `action`; when traces are asked for, under a Chromium trace and V8's profiler, whose
 * summaries go to `traces[what]` and `traces[what + ': script']`.
 */
async function maybeTraced<T>(
  page: Page,
  traces: Traces | undefined,
  what: string,
  action: () => Promise<T>,
): Promise<T> {
  if (!traces) return action()
  let result: T | undefined
  traces[what] = await traceMainThread(browser, page, async () => {
    traces[`${what}: script`] = await profileScript(page, async () => {
      result = await action()
    })
  })
  return result!
}

/** Signs in on a fresh page, times the floor's first render and its re-renders, then search. */
async function measure(front: Station, token: string, traces?: Traces): Promise<Round> {
  const context = await browser.newContext({ viewport: { width: 1366, height: 820 } })
  const page = await context.newPage()
  await page.addInitScript(watchFloorRenders)
  await page.goto(front.url)
  await maybeTraced(page, traces, 'floor first render', async () => {
    await tapPin(page, '1111')
    await page.waitForFunction(
      () => (window as unknown as { floorRenders: number[] }).floorRenders.length > 0,
    )
  })
  const openShown = Number(await page.locator('.waiter .cnt').nth(1).textContent())
  if (openShown < TABLES) throw new Error(`only ${openShown} open checks on the floor`)
  const firstRender = (await floorRenders(page))[0]!

  // Re-render after a live event: the floor reloads and the grid is patched.
  const rerenders: number[] = []
  for (let i = 0; i < RERENDERS; i++) {
    const before = (await floorRenders(page)).length
    await api(`/api/tables/b${i + 1}/items`, token, { items: [LINES[0]] })
    await page.waitForFunction(
      (n) => (window as unknown as { floorRenders: number[] }).floorRenders.length > n,
      before,
    )
    rerenders.push((await floorRenders(page)).at(-1)!)
  }

  await page.locator('.oc').first().click()
  await page.locator('.mc').first().waitFor()
  // Let the first screenful of pictures load, so their tasks do not queue ahead of a keystroke.
  await page.waitForLoadState('networkidle')
  await page.waitForTimeout(500)
  const keystrokes = await maybeTraced(page, traces, 'menu search', () =>
    page.evaluate(typeSearch, SEARCH),
  )
  await context.close()
  return { firstRender, rerenders, keystrokes }
}

try {
  for (const b of builds) b.front = await startFront(sim.url, b.dir)
  await sim.control('POST', '/_sim/scale', { tables: TABLES, items: ITEMS })
  const session = (await fetch(sim.url + '/api/session', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ pin: '1111' }),
  }).then((r) => r.json())) as { token: string }
  for (let n = 1; n <= TABLES; n++)
    await api(`/api/tables/b${n}/items`, session.token, { items: LINES })

  // Builds take turns, so a busy moment of the machine falls on both alike.
  const rounds = new Map<string, Round[]>(builds.map((b) => [b.name, []]))
  for (let r = 0; r < ROUNDS; r++)
    for (const b of builds) rounds.get(b.name)!.push(await measure(b.front!, session.token))

  console.log(
    `floor: ${TABLES} open checks in the banquet hall plus the demo floor; menu ${ITEMS} ` +
      `extra items; medians of ${ROUNDS} page loads per build`,
  )
  const ms = (v: number[]) => v.map((t) => t.toFixed(1)).join(' ')
  for (const b of builds)
    for (const [i, r] of rounds.get(b.name)!.entries())
      console.log(
        `  ${b.name} #${i + 1}: first ${r.firstRender.toFixed(1)}, live ${ms(r.rerenders)}, ` +
          `keys "${SEARCH}" ${ms(r.keystrokes)} ms`,
      )
  const figure = (name: string, goal: number, of: (rs: Round[]) => number) => ({
    name,
    unit: 'ms',
    goal,
    before: rounds.has('before') ? of(rounds.get('before')!) : undefined,
    after: of(rounds.get('after')!),
  })
  printFigures('Floor and menu', [
    figure('floor, 300 checks: first render', 8, (rs) => median(rs.map((r) => r.firstRender))),
    figure('floor: after a live event', 2, (rs) => median(rs.flatMap((r) => r.rerenders))),
    figure('menu search: first keystroke', 4, (rs) => median(rs.map((r) => r.keystrokes[0]!))),
    figure('menu search: median keystroke', 4, (rs) => median(rs.flatMap((r) => r.keystrokes))),
    figure('menu search: slowest keystroke', 4, (rs) =>
      median(rs.map((r) => Math.max(...r.keystrokes))),
    ),
  ])

  if (process.env.TRACE !== '0') {
    const byAction: Record<string, Record<string, TraceEntry[]>> = {}
    for (const b of builds) {
      const traces: Traces = {}
      await measure(b.front!, session.token, traces)
      for (const [what, entries] of Object.entries(traces))
        (byAction[what] ??= {})[b.name] = entries
    }
    for (const [what, byBuild] of Object.entries(byAction)) printTraces(`Trace: ${what}`, byBuild)
  }
} finally {
  await browser.close()
  for (const b of builds) await b.front?.stop()
  await sim.stop()
}
