// Kiosk window start-up, size and memory, printed side by side with a yardstick:
//   - start to first painted frame of the same blank page in: the launcher (`tormo`, serving
//     the page itself from TORMO_WEB_DIR, with this script's server as its POS server), the
//     kiosk window alone (window_probe, the launcher's openWindow), and a bare WebKitGTK window
//     (bench/bare_webview.cpp), alternated in one run; the page reports its first frame (two
//     animation frames after its script runs) through /api/ to this script's server;
//   - the launcher's binary size, as built and stripped;
//   - resident memory of the running launcher (`tormo` showing its UI) and of its web-view
//     processes, beside the bare window's.
// Run under an X display: xvfb-run -a -s "-screen 0 1920x1080x24" npx tsx bench/window_start.mts
// With BEFORE=path/to/an/older/tormo, that build runs alongside as "tormo (before)", for
// before/after figures from the same run.
import { execFileSync, spawn, type ChildProcess } from 'node:child_process'
import { existsSync, mkdirSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs'
import { createServer } from 'node:http'
import type { AddressInfo } from 'node:net'
import { dirname, join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..')
const release = join(root, 'build/release')
const out = join(root, 'build/bench')
const runs = Number(process.env.RUNS ?? 7)
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms))

if (!process.env.DISPLAY) {
  console.error('needs an X display: run it under xvfb-run')
  process.exit(2)
}

const blankPage = `<!doctype html><html><head><meta charset="utf-8"><title>blank</title></head><body>
<script>requestAnimationFrame(() => requestAnimationFrame(() => fetch('/api/painted')))</script>
</body></html>`

// The page server: answers the page, /healthz for the launcher, and wakes whoever waits for
// the paint report.
let painted: (() => void) | undefined
let healthChecked = 0 // when the launcher's readiness check last arrived
const server = createServer((req, res) => {
  if (req.url === '/api/painted') {
    painted?.()
    res.writeHead(204).end()
  } else if (req.url === '/healthz') {
    healthChecked = performance.now()
    res.writeHead(200, { 'content-type': 'application/json' }).end('{}')
  } else {
    res.writeHead(200, { 'content-type': 'text/html' }).end(blankPage)
  }
})
await new Promise<void>((r) => server.listen(0, '127.0.0.1', r))
const base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`

function buildBareWebView(): string {
  mkdirSync(out, { recursive: true })
  const binary = join(out, 'bare_webview')
  const source = join(root, 'bench/bare_webview.cpp')
  if (!existsSync(binary) || statSync(binary).mtimeMs < statSync(source).mtimeMs) {
    const flags = execFileSync('pkg-config', ['--cflags', '--libs', 'webkit2gtk-4.1'], {
      encoding: 'utf8',
    })
    execFileSync('sh', ['-c', `g++ -O2 -o '${binary}' '${source}' ${flags}`], { stdio: 'inherit' })
  }
  return binary
}

const pageDir = join(out, 'page')
mkdirSync(pageDir, { recursive: true })
writeFileSync(join(pageDir, 'index.html'), blankPage)

const env = {
  ...process.env,
  TORMO_WEB_DIR: pageDir,
  XDG_DATA_HOME: join(out, 'data'),
  XDG_CACHE_HOME: join(out, 'cache'),
  WEBKIT_DISABLE_DMABUF_RENDERER: '1', // what the kiosk sets; the same for the yardstick
}

async function closeWindow(child: ChildProcess): Promise<void> {
  child.kill('SIGTERM')
  await new Promise((r) => (child.exitCode !== null ? r(null) : child.once('exit', r)))
}

// Start to paint, and start to the launcher's readiness check (0 for the other programs).
async function timeToPaint(program: string, args: string[]): Promise<[number, number]> {
  const reported = new Promise<void>((r) => (painted = r))
  healthChecked = 0
  const start = performance.now()
  const child = spawn(program, args, { env, stdio: 'ignore' })
  const timeout = sleep(30_000).then(() => {
    throw new Error(`${program} painted nothing in 30 s`)
  })
  await Promise.race([reported, timeout])
  const elapsed = performance.now() - start
  const checked = healthChecked ? healthChecked - start : 0
  await closeWindow(child)
  return [elapsed, checked]
}

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]!

// Resident memory of a process and of its descendants, in MiB, by process name.
function residentMemory(pid: number): Array<{ name: string; mib: number }> {
  const parents = new Map<number, number>()
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8')
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]))
    } catch {
      // the process ended meanwhile
    }
  }
  const family = [pid]
  for (let i = 0; i < family.length; i++)
    for (const [child, parent] of parents) if (parent === family[i]) family.push(child)
  return family.map((p) => {
    const status = readFileSync(`/proc/${p}/status`, 'utf8')
    const name = /^Name:\s+(.*)$/m.exec(status)![1]!
    const kib = Number(/^VmRSS:\s+(\d+)/m.exec(status)?.[1] ?? 0)
    return { name, mib: kib / 1024 }
  })
}

const bare = buildBareWebView()
const probe = join(release, 'window_probe')
const tormo = join(release, 'tormo')

// Start-up, alternated so that all see the same machine load; one warm-up each.
const before = process.env.BEFORE ? resolve(process.env.BEFORE) : undefined
const contenders: Array<[string, string, string[]]> = [
  ['tormo (launcher)', tormo, ['--url', base]],
  ...(before ? [['tormo (before)', before, ['--url', base]] as [string, string, string[]]] : []),
  ['kiosk window only', probe, [base + '/']],
  ['bare WebKitGTK', bare, [base + '/']],
]
const times = new Map<string, number[]>(contenders.map(([name]) => [name, []]))
const readiness = new Map<string, number[]>(contenders.map(([name]) => [name, []]))
for (const [, program, args] of contenders) await timeToPaint(program, args)
for (let i = 0; i < runs; i++)
  for (const [name, program, args] of contenders) {
    const [elapsed, checked] = await timeToPaint(program, args)
    times.get(name)!.push(elapsed)
    if (checked) readiness.get(name)!.push(checked)
  }

// Memory of the real launcher showing its UI, and of the bare window on the same page.
async function memoryOf(program: string, args: string[]) {
  const child = spawn(program, args, { env, stdio: 'ignore' })
  await sleep(8000)
  const memory = residentMemory(child.pid!)
  await closeWindow(child)
  return memory
}
const memory = await memoryOf(tormo, ['--url', base])
const bareMemory = await memoryOf(bare, [base + '/'])
server.close()

const stripped = join(out, 'tormo.stripped')
execFileSync('strip', ['-o', stripped, tormo])

const ms = (x: number) => `${x.toFixed(0)} ms`
console.log(`start to first painted frame (median of ${runs}, blank page, Xvfb)`)
// Each round's ratio to the bare window of the same round, whose median holds up better than
// a ratio of medians when other work comes and goes on the machine.
const bareList = times.get('bare WebKitGTK')!
for (const [name, list] of times) {
  const paired = median(list.map((t, i) => t / bareList[i]!)).toFixed(2)
  const line = `  ${name.padEnd(18)}${ms(median(list)).padStart(8)}  ${paired}× (paired)`
  console.log(`${line}   [${list.map(ms).join(', ')}]`)
}
for (const [name, list] of readiness)
  if (list.length)
    console.log(`  of which ${name}'s start to its readiness check: ${ms(median(list))}`)
console.log('  (goal: the launcher within 1.2× of the bare window)')
console.log('launcher binary')
console.log(`  as built          ${(statSync(tormo).size / 1024).toFixed(0)} KiB`)
console.log(`  stripped          ${(statSync(stripped).size / 1024).toFixed(0)} KiB`)
const windowModule = join(release, 'tormo-window.so')
if (existsSync(windowModule)) {
  execFileSync('strip', ['-o', stripped + '.so', windowModule])
  console.log(
    `  window module     ${(statSync(stripped + '.so').size / 1024).toFixed(0)} KiB stripped`,
  )
}
const total = (list: Array<{ mib: number }>) => list.reduce((sum, m) => sum + m.mib, 0)
console.log('resident memory 8 s after start: tormo showing its UI | bare WebKitGTK window')
for (let i = 0; i < Math.max(memory.length, bareMemory.length); i++) {
  const cell = (m?: { name: string; mib: number }) =>
    m ? `${m.name.padEnd(16)}${m.mib.toFixed(1).padStart(7)} MiB` : ''.padEnd(27)
  console.log(`  ${cell(memory[i])}   | ${cell(bareMemory[i])}`)
}
console.log(
  `  ${'total'.padEnd(16)}${total(memory).toFixed(1).padStart(7)} MiB   | ` +
    `${'total'.padEnd(16)}${total(bareMemory).toFixed(1).padStart(7)} MiB`,
)
