// The web app's start: from navigation to the PIN screen painted, in headless Chromium through
// the launcher (build/release/tormo serving a web folder), with a trace of what the page spent
// before it painted; and the size of what it parses first against all of its script and styles.
// BEFORE_WEB_DIR=/an/older/web/dist measures that build alongside, page load by page load in
// turn, and BEFORE_TORMO=/an/older/tormo serves it through that launcher instead of this one;
// ROUNDS sets the loads per build (default 7). Figures more than 1.5× their goal print a
// "REGRESSION:" line and the exit status is 1.
// Run: npm run build -w web && node --import tsx bench/page-start.mts   Never part of the test run.
import { readdirSync, readFileSync, statSync } from 'node:fs'
import { join } from 'node:path'
import { launchBrowser } from '../e2e/lib/browser.ts'
import { repoRoot } from '../e2e/lib/processes.ts'
import { startSim } from '../e2e/lib/sim.ts'
import { startFront, type Station } from '../e2e/lib/station.ts'
import { median, printFigures, type Figure } from './lib/report.ts'
import { printTraces, traceMainThread, type TraceEntry } from './lib/trace.ts'

const ROUNDS = Number(process.env.ROUNDS ?? 7)
const KB = 1000

interface Build {
  name: string
  dir: string
  tormo?: string
  front?: Station
  painted: number[]
  inDom: number[]
  /** Where the page's first requests spent their time, per load (see firstRequests). */
  waits: Waits[]
}

/** Milliseconds, from the page's resource timings of one load. */
interface Waits {
  /** The launcher answering the page: request sent to the last byte received. */
  pageAnswer: number
  /** The page received to the entry script asked for: the browser committing and parsing. */
  scriptFound: number
  /** The entry script asked for to its request on the wire: held inside the browser. */
  scriptHeld: number
  /** The entry script's request on the wire to its last byte: the launcher and the copy. */
  scriptAnswer: number
  /** The same two for the stylesheet, whose wait includes opening a second connection. */
  styleHeld: number
  styleAnswer: number
}

/** Script the page parses before it can draw (the entry and what it imports), and all of it. */
function sizes(dir: string) {
  const html = readFileSync(join(dir, 'index.html'), 'utf8')
  const first = [...html.matchAll(/(?:src|href)="\/?(assets\/[^"]+\.(?:js|css))"/g)].map(
    (m) => m[1]!,
  )
  const size = (f: string) => statSync(join(dir, f)).size
  const assets = readdirSync(join(dir, 'assets')).map((f) => `assets/${f}`)
  const sum = (files: string[], ext: string) =>
    files.filter((f) => f.endsWith(ext)).reduce((s, f) => s + size(f), 0) / KB
  // Static imports of the entry chunk load before it runs, as do theirs.
  const seen = new Set<string>()
  const visit = (f: string) => {
    if (seen.has(f)) return
    seen.add(f)
    if (!f.endsWith('.js')) return
    const code = readFileSync(join(dir, f), 'utf8')
    for (const m of code.matchAll(
      /(?:^|[;}])\s*import\s*[^()'"`]*?from\s*["'`]\.\/([^"'`]+)["'`]/g,
    ))
      visit(`assets/${m[1]}`)
  }
  first.forEach(visit)
  return {
    firstJs: sum([...seen], '.js'),
    allJs: sum(assets, '.js'),
    firstCss: sum([...seen], '.css'),
    allCss: sum(assets, '.css'),
    chunks: assets.filter((f) => f.endsWith('.js')).length,
  }
}

const sim = await startSim()
const builds: Build[] = [
  ...(process.env.BEFORE_WEB_DIR ? [process.env.BEFORE_WEB_DIR] : []).map((dir) => ({
    name: 'before',
    dir,
    tormo: process.env.BEFORE_TORMO || undefined,
    painted: [],
    inDom: [],
    waits: [],
  })),
  { name: 'after', dir: join(repoRoot, 'web/dist'), painted: [], inDom: [], waits: [] },
]
const browser = await launchBrowser()

// In the page: when the PIN keys entered the document, from the navigation's start.
function watchPinKeys(): void {
  const w = window as unknown as { pinInDom?: number }
  new MutationObserver((_, observer) => {
    if (!document.querySelector('.pin .keys button')) return
    w.pinInDom = performance.now()
    observer.disconnect()
  }).observe(document, { childList: true, subtree: true })
}

// In the page: the resource timings of the page itself and of its entry script and stylesheet.
function firstRequests(): Waits {
  const page = performance.getEntriesByType('navigation')[0] as PerformanceNavigationTiming
  const entries = performance.getEntriesByType('resource') as PerformanceResourceTiming[]
  const script = entries.find((e) => /\/assets\/index-[^/]*\.js$/.test(e.name))!
  const style = entries.find((e) => /\/assets\/index-[^/]*\.css$/.test(e.name))!
  return {
    pageAnswer: page.responseEnd - page.requestStart,
    scriptFound: script.fetchStart - page.responseEnd,
    scriptHeld: script.requestStart - script.fetchStart,
    scriptAnswer: script.responseEnd - script.requestStart,
    styleHeld: style.requestStart - style.fetchStart,
    styleAnswer: style.responseEnd - style.requestStart,
  }
}

/** One cold load (a fresh context has an empty cache): first contentful paint, keys in DOM. */
async function load(b: Build, traces?: Record<string, TraceEntry[]>): Promise<void> {
  const context = await browser.newContext({ viewport: { width: 1366, height: 820 } })
  const page = await context.newPage()
  await page.addInitScript(watchPinKeys)
  const navigate = async () => {
    await page.goto(b.front!.url)
    await page.locator('.pin .keys button').first().waitFor()
    await page.waitForFunction(() => performance.getEntriesByName('first-contentful-paint').length)
  }
  if (traces) traces[b.name] = await traceMainThread(browser, page, navigate)
  else await navigate()
  const [painted, inDom] = await page.evaluate(() => [
    performance.getEntriesByName('first-contentful-paint')[0]!.startTime,
    (window as unknown as { pinInDom: number }).pinInDom,
  ])
  b.painted.push(painted)
  b.inDom.push(inDom)
  b.waits.push(await page.evaluate(firstRequests))
  await context.close()
}

const WAITS: [keyof Waits, string][] = [
  ['pageAnswer', 'page: request sent to last byte (launcher)'],
  ['scriptFound', 'page received to entry script asked for (browser)'],
  ['scriptHeld', 'entry script asked for to sent (browser)'],
  ['scriptAnswer', 'entry script: sent to last byte (launcher)'],
  ['styleHeld', 'stylesheet asked for to sent (browser)'],
  ['styleAnswer', 'stylesheet: sent to last byte (launcher)'],
]

/** For reference, no goals: which side each stretch before the first paint belongs to. */
function printWaits(all: Build[]): void {
  console.log('\nThe first requests, medians (ms):')
  for (const [key, what] of WAITS) {
    const cells = all.map((b) => `${b.name} ${median(b.waits.map((w) => w[key])).toFixed(1)}`)
    console.log(`  ${what.padEnd(52)} ${cells.join('  ')}`)
  }
}

try {
  for (const b of builds) b.front = await startFront(sim.url, b.dir, b.tormo)
  for (const b of builds) await load(b) // the launcher's first answers, the browser's caches
  for (const b of builds) [b.painted, b.inDom, b.waits] = [[], [], []]
  // Each build goes first in every other round, so a drift in the machine's load between the
  // first and the second load of a round does not favour either.
  for (let r = 0; r < ROUNDS; r++)
    for (const b of r % 2 ? [...builds].reverse() : builds) await load(b)

  const before = builds.find((b) => b.name === 'before')
  const after = builds.find((b) => b.name === 'after')!
  for (const b of builds)
    console.log(`  ${b.name}: PIN painted ${b.painted.map((t) => t.toFixed(0)).join(' ')} ms`)
  const paintGoal = Math.min(150, before ? 0.8 * median(before.painted) : 150)
  const ms = (name: string, goal: number, of: (b: Build) => number): Figure => ({
    name,
    unit: 'ms',
    goal,
    before: before && of(before),
    after: of(after),
  })
  const [sb, sa] = [before && sizes(before.dir), sizes(after.dir)]
  const kb = (name: string, goal: number, key: keyof ReturnType<typeof sizes>): Figure => ({
    name,
    unit: 'KB',
    goal,
    before: sb?.[key],
    after: sa[key],
  })
  printFigures(`Page start: ${ROUNDS} cold loads per build, medians`, [
    ms(`PIN screen painted from navigation (≤ 150 ms, ≤ 0.8× before)`, paintGoal, (b) =>
      median(b.painted),
    ),
    ms('PIN keys in the document', paintGoal, (b) => median(b.inDom)),
    kb('script parsed before the PIN screen', 100, 'firstJs'),
    kb('script, all chunks', 167, 'allJs'),
    kb('styles before the PIN screen', 30, 'firstCss'),
    kb('styles, all chunks', 30, 'allCss'),
  ])
  console.log(`chunks of script: before ${sb?.chunks ?? '-'}, after ${sa.chunks}`)
  printWaits(builds)

  const traces: Record<string, TraceEntry[]> = {}
  for (const b of builds) await load(b, traces)
  printTraces('Trace: navigation to the PIN screen', traces, 12)
} finally {
  await browser.close()
  for (const b of builds) await b.front?.stop()
  await sim.stop()
}
