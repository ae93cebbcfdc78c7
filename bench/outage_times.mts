// How long a POS server outage takes to show: the launcher's 502 to a call (curl-like, from
// the outage's start) and the offline pill on a signed-in page, for each kind of outage, staged
// by a relay between the launcher and the stand-in. Prints one line per outage with the log
// lines the launcher wrote meanwhile.
//   npx tsx bench/outage_times.mts [path/to/tormo]      (default build/release/tormo)
// The "new connection dropped" row points a fresh launcher at a listener whose backlog is full.
import { spawn } from 'node:child_process'
import { chmodSync, existsSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { dirname, join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import { launchBrowser, tapPin, WIDE } from '../e2e/lib/browser.ts'
import { startRelay, type Relay } from '../e2e/lib/relay.ts'
import { startSim } from '../e2e/lib/sim.ts'

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..')
const tormo = process.argv[2] ?? join(root, 'build/release/tormo')
const LIMIT_MS = Number(process.env.LIMIT_MS ?? 180_000)

interface Launcher {
  url: string
  log: () => string
  stop: () => void
}

async function startLauncher(posUrl: string): Promise<Launcher> {
  // The "default browser" only writes down the page's address.
  const dir = mkdtempSync(join(tmpdir(), 'tormo-outage-'))
  const urlFile = join(dir, 'url')
  const opener = join(dir, 'browser.sh')
  writeFileSync(opener, `#!/bin/sh\nprintf '%s' "$1" > '${urlFile}'\n`)
  chmodSync(opener, 0o755)
  const env: NodeJS.ProcessEnv = { ...process.env, BROWSER: opener }
  delete env.DISPLAY
  delete env.WAYLAND_DISPLAY
  const child = spawn(tormo, ['--url', posUrl], { env, stdio: ['ignore', 'ignore', 'pipe'] })
  let log = ''
  child.stderr.on('data', (d: Buffer) => (log += d.toString()))
  for (let waited = 0; waited < 40_000; waited += 200) {
    await new Promise((r) => setTimeout(r, 200))
    if (existsSync(urlFile) && readFileSync(urlFile, 'utf8'))
      return { url: readFileSync(urlFile, 'utf8').trim(), log: () => log, stop: () => child.kill() }
  }
  child.kill()
  throw new Error('the launcher did not start:\n' + log)
}

/** Milliseconds until a GET through the launcher is answered with 502, or "none". */
async function timeTo502(launcher: Launcher, path = '/api/floor'): Promise<string> {
  const start = Date.now()
  try {
    const res = await fetch(new URL(path, launcher.url), { signal: AbortSignal.timeout(LIMIT_MS) })
    await res.text()
    return res.status === 502 ? `${Date.now() - start} ms` : `answered ${res.status}`
  } catch {
    return `none within ${LIMIT_MS / 1000} s`
  }
}

async function signedInPage(url: string) {
  const browser = await launchBrowser()
  const page = await (await browser.newContext({ viewport: WIDE })).newPage()
  await page.goto(url)
  await tapPin(page, '1111')
  await page.locator('.oc').first().waitFor()
  return { browser, page }
}

async function relayed(name: string, stage: (relay: Relay) => void): Promise<void> {
  const sim = await startSim()
  const relay = await startRelay(Number(new URL(sim.url).port))
  const launcher = await startLauncher(relay.url)
  const { browser, page } = await signedInPage(launcher.url)
  const before = launcher.log().length
  const start = Date.now()
  stage(relay)
  const [bad, pill] = await Promise.all([
    timeTo502(launcher),
    page
      .locator('[data-test=offline-pill]')
      .waitFor({ timeout: LIMIT_MS })
      .then(() => `${Date.now() - start} ms`)
      .catch(() => `none within ${LIMIT_MS / 1000} s`),
  ])
  console.log(`${name}\t502: ${bad}\tpill: ${pill}`)
  console.log(indent(launcher.log().slice(before)))
  relay.thaw()
  await browser.close()
  launcher.stop()
  await relay.stop()
  await sim.stop()
}

/** From a frozen POS server to the page opening its event stream afresh. */
async function deadStream(): Promise<void> {
  const sim = await startSim()
  const relay = await startRelay(Number(new URL(sim.url).port))
  const launcher = await startLauncher(relay.url)
  const browser = await launchBrowser()
  const page = await (await browser.newContext({ viewport: WIDE })).newPage()
  await page.addInitScript(() => {
    const Native = window.EventSource
    const w = window as unknown as { streamsOpened: number }
    w.streamsOpened = 0
    window.EventSource = class extends Native {
      constructor(url: string | URL, init?: EventSourceInit) {
        super(url, init)
        w.streamsOpened++
      }
    }
  })
  await page.goto(launcher.url)
  await tapPin(page, '1111')
  await page.locator('.oc').first().waitFor()
  const opened = () =>
    page.evaluate(() => (window as unknown as { streamsOpened: number }).streamsOpened)
  const first = await opened()
  const start = Date.now()
  relay.freeze()
  let result = `none within ${LIMIT_MS / 1000} s`
  while (Date.now() - start < LIMIT_MS) {
    if ((await opened()) > first) {
      result = `${Date.now() - start} ms`
      break
    }
    await new Promise((r) => setTimeout(r, 250))
  }
  console.log(`stream silent, status failing\tstream opened again: ${result}`)
  relay.thaw()
  await browser.close()
  launcher.stop()
  await relay.stop()
  await sim.stop()
}

async function droppedConnect(): Promise<void> {
  // A listener with a full backlog: the kernel drops further connection attempts.
  const holder = spawn('python3', [
    '-c',
    'import socket,time\nl=socket.socket();l.bind(("127.0.0.1",0));l.listen(0)\n' +
      'c=socket.create_connection(l.getsockname());print(l.getsockname()[1],flush=True)\ntime.sleep(3600)',
  ])
  const port = await new Promise<string>((r) =>
    holder.stdout.once('data', (d) => r(String(d).trim())),
  )
  const launcher = await startLauncher(`http://127.0.0.1:${port}`)
  const bad = await timeTo502(launcher)
  console.log(`new connection dropped\t502: ${bad}`)
  console.log(indent(launcher.log()))
  launcher.stop()
  holder.kill()
}

const indent = (text: string) =>
  text
    .trim()
    .split('\n')
    .filter(Boolean)
    .map((l) => '    ' + l)
    .join('\n')

const only = process.env.ONLY?.split(',')
const rows: [string, () => Promise<void>][] = [
  ['dropped', droppedConnect],
  ['silent', () => relayed('host silent (all held)', (r) => r.freeze())],
  ['refused', () => relayed('refused', (r) => r.fail('refuse'))],
  ['reset', () => relayed('reset', (r) => r.fail('reset'))],
  ['hung', () => relayed('hung mid-answer', (r) => r.fail('hang'))],
  ['stream', deadStream],
]
for (const [key, run] of rows) if (!only || only.includes(key)) await run()
