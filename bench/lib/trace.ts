// A Chromium trace of the page's main thread around one action, summed up by what the time went
// to (script, style, layout, paint, garbage collection), self time only, largest first.
import type { Browser, Page } from 'playwright-core'

const CATEGORIES = [
  'devtools.timeline',
  'disabled-by-default-devtools.timeline',
  'v8',
  'v8.execute',
  'blink',
  'loading',
]

interface TraceEvent {
  name: string
  ph: string
  ts: number
  dur?: number
  pid: number
  tid: number
  args?: { name?: string; data?: { functionName?: string; url?: string } }
}

export interface TraceEntry {
  name: string
  ms: number
}

/** Runs `action` under a trace and gives the main thread's self time per entry, largest first. */
export async function traceMainThread(
  browser: Browser,
  page: Page,
  action: () => Promise<void>,
): Promise<TraceEntry[]> {
  await browser.startTracing(page, { categories: CATEGORIES })
  let buffer: Buffer
  try {
    await action()
  } finally {
    buffer = await browser.stopTracing()
  }
  const { traceEvents } = JSON.parse(buffer.toString()) as { traceEvents: TraceEvent[] }
  const mains = new Set(
    traceEvents
      .filter((e) => e.name === 'thread_name' && e.args?.name === 'CrRendererMain')
      .map((e) => `${e.pid}:${e.tid}`),
  )
  const byThread = new Map<string, TraceEvent[]>()
  for (const e of traceEvents) {
    const key = `${e.pid}:${e.tid}`
    if (e.ph !== 'X' || e.dur === undefined || !mains.has(key)) continue
    byThread.set(key, [...(byThread.get(key) ?? []), e])
  }
  const self = new Map<string, number>()
  for (const events of byThread.values()) {
    events.sort((a, b) => a.ts - b.ts || b.dur! - a.dur!)
    const stack: { end: number; name: string; child: number; dur: number }[] = []
    const close = (upTo: number) => {
      while (stack.length && stack.at(-1)!.end <= upTo) {
        const done = stack.pop()!
        self.set(done.name, (self.get(done.name) ?? 0) + done.dur - done.child)
      }
    }
    for (const e of events) {
      close(e.ts)
      if (stack.length) stack.at(-1)!.child += e.dur!
      stack.push({ end: e.ts + e.dur!, name: label(e), child: 0, dur: e.dur! })
    }
    close(Infinity)
  }
  return [...self].map(([name, us]) => ({ name, ms: us / 1000 })).sort((a, b) => b.ms - a.ms)
}

function label(e: TraceEvent): string {
  const fn = e.args?.data?.functionName
  if (e.name === 'FunctionCall' && fn) return `FunctionCall ${fn}`
  const url = e.args?.data?.url
  if (e.name === 'EvaluateScript' && url) return `EvaluateScript ${url.replace(/^.*\//, '')}`
  return e.name
}

/** Prints the top entries of traces side by side: one column per build. */
export function printTraces(title: string, traces: Record<string, TraceEntry[]>, top = 10): void {
  console.log(`\n${title} (main thread, self time, top ${top})`)
  for (const [build, entries] of Object.entries(traces)) {
    const total = entries.reduce((s, e) => s + e.ms, 0)
    console.log(`  ${build}: ${total.toFixed(1)} ms traced`)
    for (const e of entries.slice(0, top))
      console.log(`    ${e.ms.toFixed(1).padStart(7)} ms  ${e.name}`)
  }
}

interface ProfileNode {
  id: number
  callFrame: { functionName: string; url: string; lineNumber: number }
}

/**
 * Runs `action` under V8's sampling profiler and gives the script functions' self time, largest
 * first (names as the build left them: build with `--minify false` to read them).
 */
export async function profileScript(
  page: Page,
  action: () => Promise<void>,
): Promise<TraceEntry[]> {
  const cdp = await page.context().newCDPSession(page)
  await cdp.send('Profiler.enable')
  await cdp.send('Profiler.setSamplingInterval', { interval: 100 })
  await cdp.send('Profiler.start')
  let stopped: { profile: { nodes: ProfileNode[]; samples?: number[]; timeDeltas?: number[] } }
  try {
    await action()
  } finally {
    stopped = await cdp.send('Profiler.stop')
    await cdp.detach()
  }
  const { profile } = stopped
  const nodes = new Map<number, ProfileNode>(profile.nodes.map((n) => [n.id, n]))
  const self = new Map<string, number>()
  profile.samples!.forEach((id, i) => {
    const frame = nodes.get(id)!.callFrame
    const file = frame.url.replace(/^.*\//, '')
    const name =
      frame.url === ''
        ? frame.functionName || '(program)'
        : `${frame.functionName || '(anonymous)'} ${file}:${frame.lineNumber + 1}`
    self.set(name, (self.get(name) ?? 0) + profile.timeDeltas![i]!)
  })
  return [...self]
    .filter(([name]) => name !== '(idle)')
    .map(([name, us]) => ({ name, ms: us / 1000 }))
    .sort((a, b) => b.ms - a.ms)
}
