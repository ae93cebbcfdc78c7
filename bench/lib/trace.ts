// Chromium traces of a page's main thread: the stretches the page marked itself (their wall
// and CPU time), and what the thread spent inside them (script, style, layout, paint, garbage
// collection), self time only, largest first.
import type { Browser, Page } from 'playwright-core'

/** The page's own marks only: cheap enough to leave on while the figures are taken. */
export const MARKS_ONLY = ['blink.user_timing']

/** Everything the breakdown of a stretch reads. */
export const TIMELINE = [
  ...MARKS_ONLY,
  'devtools.timeline',
  'disabled-by-default-devtools.timeline',
  'v8',
  'v8.execute',
  'blink',
  'loading',
]

export interface TraceEvent {
  name: string
  ph: string
  ts: number
  /** Thread (CPU) time, where the platform gives it. */
  tts?: number
  dur?: number
  pid: number
  tid: number
  cat?: string
  args?: { name?: string; data?: { functionName?: string; url?: string } }
}

export interface TraceEntry {
  name: string
  ms: number
}

/** One stretch the page marked, from its start mark to its end mark. */
export interface Stretch {
  what: string
  /** Trace clock, microseconds. */
  from: number
  to: number
  wallMs: number
  /** The main thread's CPU time between the marks: what machine load does not inflate. */
  cpuMs: number
}

/** Runs `action` under a trace of the given categories and gives the trace's events. */
export async function recordTrace(
  browser: Browser,
  page: Page,
  categories: string[],
  action: () => Promise<void>,
): Promise<TraceEvent[]> {
  await browser.startTracing(page, { categories })
  let buffer: Buffer
  try {
    await action()
  } finally {
    buffer = await browser.stopTracing()
  }
  return (JSON.parse(buffer.toString()) as { traceEvents: TraceEvent[] }).traceEvents
}

/** Name of the mark that opens a stretch, and of the one that closes it. */
export const startMark = (what: string) => `bench:${what}:start`
export const endMark = (what: string) => `bench:${what}:end`
const MARK = /^bench:(.+):(start|end)$/

/**
 * The marked stretches in the order they were closed. A start mark without its end (an action
 * that never finished) is left out; a second start before the end replaces the first.
 */
export function markedStretches(events: TraceEvent[]): Stretch[] {
  const open = new Map<string, TraceEvent>()
  const done: Stretch[] = []
  const marks = events
    .filter((e) => e.cat === 'blink.user_timing' && MARK.test(e.name))
    .sort((a, b) => a.ts - b.ts)
  for (const mark of marks) {
    const [, what, edge] = mark.name.match(MARK)!
    if (edge === 'start') {
      open.set(what!, mark)
      continue
    }
    const start = open.get(what!)
    if (!start) continue
    open.delete(what!)
    if (start.tts === undefined || mark.tts === undefined || start.tid !== mark.tid)
      throw new Error(`the marks of ${what} carry no thread time of one thread`)
    done.push({
      what: what!,
      from: start.ts,
      to: mark.ts,
      wallMs: (mark.ts - start.ts) / 1000,
      cpuMs: (mark.tts - start.tts) / 1000,
    })
  }
  return done
}

/** Runs `action` under a full trace and gives the main thread's self time per entry, largest first. */
export async function traceMainThread(
  browser: Browser,
  page: Page,
  action: () => Promise<void>,
): Promise<TraceEntry[]> {
  const events = await recordTrace(browser, page, TIMELINE, action)
  return selfTimeIn(events, [{ what: 'all', from: -Infinity, to: Infinity, wallMs: 0, cpuMs: 0 }])
}

/** The page's main threads (one per renderer the trace saw). */
function mainThreads(events: TraceEvent[]): Set<string> {
  return new Set(
    events
      .filter((e) => e.name === 'thread_name' && e.args?.name === 'CrRendererMain')
      .map((e) => `${e.pid}:${e.tid}`),
  )
}

/**
 * The main thread's self time per trace entry inside the given stretches: events are cut to
 * the stretches, so the work before and after (signing in, loading pictures) is left out.
 */
export function selfTimeIn(events: TraceEvent[], stretches: Stretch[]): TraceEntry[] {
  const mains = mainThreads(events)
  const self = new Map<string, number>()
  for (const s of stretches) {
    const byThread = new Map<string, { name: string; ts: number; end: number }[]>()
    for (const e of events) {
      const key = `${e.pid}:${e.tid}`
      if (e.ph !== 'X' || e.dur === undefined || !mains.has(key)) continue
      const ts = Math.max(e.ts, s.from)
      const end = Math.min(e.ts + e.dur, s.to)
      if (end <= ts) continue
      let cut = byThread.get(key)
      if (!cut) byThread.set(key, (cut = []))
      cut.push({ name: label(e), ts, end })
    }
    for (const cut of byThread.values()) addSelfTimes(cut, self)
  }
  return [...self].map(([name, us]) => ({ name, ms: us / 1000 })).sort((a, b) => b.ms - a.ms)
}

function addSelfTimes(
  events: { name: string; ts: number; end: number }[],
  self: Map<string, number>,
) {
  events.sort((a, b) => a.ts - b.ts || b.end - a.end)
  const stack: { end: number; name: string; child: number; dur: number }[] = []
  const close = (upTo: number) => {
    while (stack.length && stack.at(-1)!.end <= upTo) {
      const done = stack.pop()!
      self.set(done.name, (self.get(done.name) ?? 0) + done.dur - done.child)
    }
  }
  for (const e of events) {
    close(e.ts)
    if (stack.length) stack.at(-1)!.child += e.end - e.ts
    stack.push({ end: e.end, name: e.name, child: 0, dur: e.end - e.ts })
  }
  close(Infinity)
}

function label(e: TraceEvent): string {
  const fn = e.args?.data?.functionName
  if (e.name === 'FunctionCall' && fn) return `FunctionCall ${fn}`
  const url = e.args?.data?.url
  if (e.name === 'EvaluateScript' && url) return `EvaluateScript ${url.replace(/^.*\//, '')}`
  return e.name
}

/** Prints the top entries of traces side by side: one column per build. */
export function printTraces(title: string, traces: Record<string, TraceEntry[]>, top = 12): void {
  console.log(`\n${title} (main thread, self time, top ${top})`)
  for (const [build, entries] of Object.entries(traces)) {
    const total = entries.reduce((s, e) => s + e.ms, 0)
    console.log(`  ${build}: ${total.toFixed(1)} ms in all`)
    for (const e of entries.slice(0, top))
      console.log(`    ${e.ms.toFixed(1).padStart(7)} ms  ${e.name}`)
  }
}

interface ProfileNode {
  id: number
  callFrame: { functionName: string; url: string; lineNumber: number }
}

export interface ScriptProfile {
  nodes: ProfileNode[]
  startTime: number
  samples?: number[]
  timeDeltas?: number[]
}

/** Runs `action` under V8's sampling profiler (a sample every 50 µs) and gives the profile. */
export async function profileScript(
  page: Page,
  action: () => Promise<void>,
): Promise<ScriptProfile> {
  const cdp = await page.context().newCDPSession(page)
  await cdp.send('Profiler.enable')
  await cdp.send('Profiler.setSamplingInterval', { interval: 50 })
  await cdp.send('Profiler.start')
  let stopped: { profile: ScriptProfile }
  try {
    await action()
  } finally {
    stopped = await cdp.send('Profiler.stop')
    await cdp.detach()
  }
  return stopped.profile
}

/**
 * The script functions' self time inside the stretches, largest first (names as the build
 * left them: build with `--minify false` to read them). The profiler and the trace share the
 * browser's monotonic clock, so a sample's time places it inside a stretch or outside.
 */
export function scriptSelfTimeIn(profile: ScriptProfile, stretches: Stretch[]): TraceEntry[] {
  const nodes = new Map<number, ProfileNode>(profile.nodes.map((n) => [n.id, n]))
  const self = new Map<string, number>()
  let at = profile.startTime
  profile.samples!.forEach((id, i) => {
    const delta = profile.timeDeltas![i]!
    at += delta
    // A sample stands for the time since the one before it.
    if (!stretches.some((s) => at > s.from && at - delta < s.to)) return
    const frame = nodes.get(id)!.callFrame
    const file = frame.url.replace(/^.*\//, '')
    const name =
      frame.url === ''
        ? frame.functionName || '(program)'
        : `${frame.functionName || '(anonymous)'} ${file}:${frame.lineNumber + 1}`
    self.set(name, (self.get(name) ?? 0) + delta)
  })
  return [...self]
    .filter(([name]) => name !== '(idle)')
    .map(([name, us]) => ({ name, ms: us / 1000 }))
    .sort((a, b) => b.ms - a.ms)
}
