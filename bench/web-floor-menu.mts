// Web app rendering on a large branch: a floor of 300 open checks and a menu of 2,000 items.
// The page marks the stretches it is timed on (lib/pageMarks.ts): from the floor answer's
// arrival to the DOM holding the cards (first render and re-render after a live event), and
// from a search keystroke to the grid being patched. Each page load runs under a trace of those
// marks alone, whose thread clock gives the main thread's CPU time inside each stretch: the
// figures judged against their goals, as machine load does not inflate them. Printed beside
// them for reference: the same stretches in wall time, and carried on until the frame that
// shows the change has been painted (style, layout and paint). A figure more than 1.5× its
// goal (or one not measured) prints a "REGRESSION:" line, again at the end of the run, and the
// exit status is 1.
// BEFORE_WEB_DIR=/an/older/web/dist measures that build alongside, page load by page load in
// turn; TRACE=0 leaves out the breakdown of the stretches (Chromium trace and V8's profile,
// cut to the marked stretches); ROUNDS sets the page loads per build (default 5); WEB_DIR
// replaces web/dist (a build made with `vite build --minify false` gives readable names in the
// script profile); TRACE_DIR=/a/folder keeps the detailed load's trace and profile there.
// Run: node --import tsx bench/web-floor-menu.mts   (the launcher at build/release/tormo
// serving web/dist, or the Vite preview server with TORMO_E2E_FRONT=preview). Never part of
// the test run.
import { mkdirSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import type { Page } from 'playwright-core'
import { launchBrowser, tapPin } from '../e2e/lib/browser.ts'
import { repoRoot } from '../e2e/lib/processes.ts'
import { startSim } from '../e2e/lib/sim.ts'
import { startFront, type Station } from '../e2e/lib/station.ts'
import { median, printFigures, printVerdict } from './lib/report.ts'
import { FLOOR_MARKS, KEY_MARKS, typeSearch, watchFloorRenders } from './lib/pageMarks.ts'
import {
  markedStretches,
  MARKS_ONLY,
  printTraces,
  profileScript,
  recordTrace,
  scriptSelfTimeIn,
  selfTimeIn,
  TIMELINE,
  type ScriptProfile,
  type Stretch,
  type TraceEntry,
  type TraceEvent,
} from './lib/trace.ts'

const TABLES = 300
const ITEMS = 2000
const RERENDERS = 5
const ROUNDS = Number(process.env.ROUNDS ?? 5)
const SEARCH = 'taom 19'
const LINES = ['taom-1', 'taom-2', 'taom-3', 'taom-4'].map((menuItemId, i) => ({
  menuItemId,
  qty: i + 1,
  comment: '',
  modifiers: [],
}))

/** The stretches of one page load: each to the DOM patched, or on until its frame is painted. */
interface Stretches {
  firstRender: Stretch
  rerenders: Stretch[]
  keystrokes: Stretch[]
}
interface Round {
  patch: Stretches
  frame: Stretches
}
/** What a detailed page load leaves for the breakdown: its trace and script profile. */
interface Detail {
  events: TraceEvent[]
  profile: ScriptProfile
}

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
  page.evaluate(() => (window as unknown as { floorRenders: number }).floorRenders)

/** Signs in, waits for the floor's first render, its re-renders after live events, then searches. */
async function act(page: Page, token: string): Promise<void> {
  await tapPin(page, '1111')
  await page.waitForFunction(() => (window as unknown as { floorRenders: number }).floorRenders > 0)
  const openShown = Number(await page.locator('.waiter .cnt').nth(1).textContent())
  if (openShown < TABLES) throw new Error(`only ${openShown} open checks on the floor`)

  // Re-render after a live event: the floor reloads and the grid is patched.
  for (let i = 0; i < RERENDERS; i++) {
    const before = await floorRenders(page)
    await api(`/api/tables/b${i + 1}/items`, token, { items: [LINES[0]] })
    await page.waitForFunction(
      (n) => (window as unknown as { floorRenders: number }).floorRenders > n,
      before,
    )
  }

  await page.locator('.oc').first().click()
  await page.locator('.mc').first().waitFor()
  // Let the first screenful of pictures load, so their tasks do not queue ahead of a keystroke.
  await page.waitForLoadState('networkidle')
  await page.waitForTimeout(500)
  await page.evaluate(typeSearch, { text: SEARCH, ...KEY_MARKS })
}

/**
 * Keeps a detailed page load for a closer look: the trace (for Chromium's own viewer), the
 * profile (a .cpuprofile, for DevTools) and the stretches on the trace's clock.
 */
function saveDetail(dir: string, build: string, d: Detail, r: Stretches): void {
  mkdirSync(dir, { recursive: true })
  writeFileSync(join(dir, `${build}.trace.json`), JSON.stringify({ traceEvents: d.events }))
  writeFileSync(join(dir, `${build}.cpuprofile`), JSON.stringify(d.profile))
  writeFileSync(join(dir, `${build}.stretches.json`), JSON.stringify(r, null, 1))
  console.log(`trace, profile and stretches of ${build}: ${dir}/${build}.*`)
}

/**
 * One page load under a trace of the page's marks. `detail` asks for the full timeline and
 * V8's profile as well, for the breakdown (they slow the page down: no figure comes of it).
 */
async function measure(
  front: Station,
  token: string,
  detail?: (d: Detail) => void,
): Promise<Round> {
  const context = await browser.newContext({ viewport: { width: 1366, height: 820 } })
  const page = await context.newPage()
  await page.addInitScript(watchFloorRenders, FLOOR_MARKS)
  await page.goto(front.url)
  let profile: ScriptProfile | undefined
  const events = await recordTrace(browser, page, detail ? TIMELINE : MARKS_ONLY, async () => {
    if (detail) profile = await profileScript(page, () => act(page, token))
    else await act(page, token)
  })
  await context.close()
  if (detail) detail({ events, profile: profile! })
  const stretches = markedStretches(events)
  const pieces = (floorMark: string, keyMark: string): Stretches => {
    const floor = stretches.filter((s) => s.what === floorMark)
    const keystrokes = stretches.filter((s) => s.what === keyMark)
    if (floor.length !== 1 + RERENDERS || keystrokes.length !== SEARCH.length)
      throw new Error(`${floor.length} ${floorMark} and ${keystrokes.length} ${keyMark} marked`)
    return { firstRender: floor[0]!, rerenders: floor.slice(1), keystrokes }
  }
  return { patch: pieces('floor', 'key'), frame: pieces('floor-frame', 'key-frame') }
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
      `extra items; medians of ${ROUNDS} page loads per build; main-thread CPU ms (wall ms)`,
  )
  const ms = (v: Stretch[]) =>
    v.map((t) => `${t.cpuMs.toFixed(1)} (${t.wallMs.toFixed(1)})`).join(' ')
  for (const b of builds)
    for (const [i, { patch: r }] of rounds.get(b.name)!.entries())
      console.log(
        `  ${b.name} #${i + 1}: first ${ms([r.firstRender])}, live ${ms(r.rerenders)}, ` +
          `keys "${SEARCH}" ${ms(r.keystrokes)}`,
      )
  const figures = (pick: (r: Round) => Stretches, time: (s: Stretch) => number) => {
    const figure = (name: string, goal: number, of: (rs: Stretches[]) => number) => ({
      name,
      unit: 'ms',
      goal,
      before: rounds.has('before') ? of(rounds.get('before')!.map(pick)) : undefined,
      after: of(rounds.get('after')!.map(pick)),
    })
    const keys = (r: Stretches) => r.keystrokes.map(time)
    return [
      figure('floor, 300 checks: first render', 8, (rs) =>
        median(rs.map((r) => time(r.firstRender))),
      ),
      figure('floor: after a live event', 2, (rs) =>
        median(rs.flatMap((r) => r.rerenders.map(time))),
      ),
      figure('menu search: first keystroke', 4, (rs) => median(rs.map((r) => keys(r)[0]!))),
      figure('menu search: median keystroke', 4, (rs) => median(rs.flatMap(keys))),
      figure('menu search: slowest keystroke', 4, (rs) =>
        median(rs.map((r) => Math.max(...keys(r)))),
      ),
    ]
  }
  const patch = (r: Round) => r.patch
  const cpu = (s: Stretch) => s.cpuMs
  printFigures('Floor and menu: main-thread CPU time to the DOM patched', figures(patch, cpu))
  printFigures(
    'The same in wall time (for reference: machine load inflates it; not judged)',
    figures(patch, (s) => s.wallMs),
    false,
  )
  printFigures(
    'On until the frame is painted, main-thread CPU (for reference: style, layout and paint ' +
      'besides, and any other task that ran meanwhile; not judged)',
    figures((r) => r.frame, cpu),
    false,
  )

  if (process.env.TRACE !== '0') {
    const byStretch: Record<string, Record<string, TraceEntry[]>> = {}
    const add = (what: string, build: string, entries: TraceEntry[]) =>
      ((byStretch[what] ??= {})[build] = entries)
    for (const b of builds) {
      let detail: Detail | undefined
      const { patch: r } = await measure(b.front!, session.token, (d) => (detail = d))
      if (process.env.TRACE_DIR) saveDetail(process.env.TRACE_DIR, b.name, detail!, r)
      const groups: [string, Stretch[]][] = [
        ['floor first render', [r.firstRender]],
        [`floor after a live event (${RERENDERS} summed)`, r.rerenders],
        [`menu search (${SEARCH.length} keystrokes summed)`, r.keystrokes],
      ]
      for (const [what, stretches] of groups) {
        add(what, b.name, selfTimeIn(detail!.events, stretches))
        add(`${what}: script`, b.name, scriptSelfTimeIn(detail!.profile, stretches))
      }
    }
    for (const [what, byBuild] of Object.entries(byStretch)) printTraces(`Trace: ${what}`, byBuild)
  }
  printVerdict()
} finally {
  await browser.close()
  for (const b of builds) await b.front?.stop()
  await sim.stop()
}
