// The real kiosk window on an X display (run under xvfb-run): `tormo` shows its UI full screen
// or windowed with the right geometry, a right click opens no menu, and closing the window
// ends the process with status 0 while a proxied request is still in flight. Screenshots land
// in build/window-shots/ to be looked at.
//
// Most cases serve a stub page (TORMO_WEB_DIR): a pink card on a dark page that turns green
// when a right click reaches it, read back from the window's pixels. The last case shows the
// real web app in front of the stand-in server.
import { execFileSync, spawn, type ChildProcess } from 'node:child_process'
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { dirname, join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { startSim, type Sim } from '../lib/sim.ts'
import { startStubStation, stubPage, type StubStation } from './stub_station.ts'
import * as x11 from './x11.ts'

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..')
const build = join(root, 'build/release')
const shots = join(root, 'build/window-shots')
const dataHome = join(root, 'build/window-data')
const pageDir = join(root, 'build/window-page')
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms))

interface Running {
  child: ChildProcess
  exited: Promise<number | null>
  stderr: () => string
}

function start(program: string, args: string[], extraEnv: NodeJS.ProcessEnv = {}): Running {
  const env: NodeJS.ProcessEnv = {
    ...process.env,
    XDG_DATA_HOME: dataHome,
    XDG_STATE_HOME: join(dataHome, 'state'), // the remembered port, away from the user's
    ...extraEnv,
  }
  delete env.TORMO_URL
  const child = spawn(join(build, program), args, { env, stdio: ['ignore', 'ignore', 'pipe'] })
  let stderr = ''
  child.stderr!.on('data', (chunk) => (stderr += chunk))
  const exited = new Promise<number | null>((r) =>
    child.on('exit', (code, signal) => {
      if (signal) stderr += `[ended by ${signal}]`
      r(code)
    }),
  )
  return { child, exited, stderr: () => stderr }
}

// The web-view processes a launcher started, by /proc: pid and command name.
function childProcesses(pid: number): Array<{ pid: number; name: string }> {
  const children = []
  for (const entry of readdirSync('/proc').filter((e) => /^\d+$/.test(e))) {
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8')
      const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'))
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1])
      if (parent === pid) children.push({ pid: Number(entry), name })
    } catch {
      // ended meanwhile
    }
  }
  return children
}

async function kioskWindow(running: Running): Promise<string> {
  for (let i = 0; i < 300; i++) {
    const [id] = x11.windowsTitled('Tormo', running.child.pid!)
    if (id) return id
    await sleep(100)
  }
  throw new Error('no window titled "Tormo"')
}

const pink = '#E0457A'
const green = '#2E7D32'

// Waits until the card in the middle of the window (above its text) shows `colour`; returns
// what it showed last.
async function middleTurns(id: string, colour: string): Promise<string> {
  let seen = ''
  for (let i = 0; i < 300 && seen !== colour; i++) {
    const { x, y, width, height } = x11.windowGeometry(id)
    seen = x11.pixel(x + Math.floor(width / 2), y + Math.floor(height / 2) - 50)
    if (seen !== colour) await sleep(100)
  }
  return seen
}

async function closeAndExpectZero(id: string, running: Running): Promise<void> {
  spawn(join(build, 'x_close_window'), [id], { stdio: 'inherit' })
  const code = await Promise.race([running.exited, sleep(20_000).then(() => 'still running')])
  assert.equal(code, 0, `status after closing the window; stderr:\n${running.stderr()}`)
}

// Points of the windowed (1366×820) cashier app, relative to the window: the logo on the PIN
// screen, the settings dialog's "Русский" and close buttons, the floor's hall mode switch and
// the third hall of the stand-in's floor in the hall list.
const at = {
  logo: [1005, 73],
  russian: [795, 371],
  closeDialog: [881, 272],
  hallMode: [62, 113],
  thirdHall: [62, 296],
} as const

interface CashierWindow {
  running: Running
  id: string
  origin: string // the page's origin, as the start-up line gives it
  hint: () => Buffer // the PIN screen's "enter the PIN" text
  dialog: () => Buffer // the settings dialog's language buttons
  halls: () => Buffer // the floor's list of halls, the chosen one marked
}

// The real station with the real app, in front of the stand-in, windowed, showing its PIN screen.
async function cashierWindow(
  sim: Sim,
  env: NodeJS.ProcessEnv,
  started: Running[],
): Promise<CashierWindow> {
  const requestsBefore = (await sim.requests()).length
  const running = start('tormo', ['--url', sim.url, '--windowed'], env)
  started.push(running)
  const id = await kioskWindow(running)
  for (let i = 0; i < 300 && !/ \(oyna\)\n/.test(running.stderr()); i++) await sleep(100)
  const origin = / UI (http:\/\/127\.0\.0\.1:\d+) \(oyna\)\n/.exec(running.stderr())?.[1]
  assert.ok(origin, `no start-up line:\n${running.stderr()}`)
  // This start's page has asked for the PIN screen's looks.
  for (let i = 0; i < 100; i++) {
    const asked = (await sim.requests()).slice(requestsBefore)
    if (asked.some((r) => r.path === '/api/appearance')) break
    await sleep(100)
  }
  const { x, y } = x11.windowGeometry(id)
  const part = (left: number, top: number, width: number, height: number) => () =>
    x11.region(x + left, y + top, width, height)
  return {
    running,
    id,
    origin,
    hint: part(818, 175, 400, 60),
    dialog: part(460, 340, 480, 70),
    halls: part(0, 81, 229, 244),
  }
}

// Waits until a part of the screen shows the same twice in a row, a little apart, and `wanted`
// holds for it; returns it (the last one seen when that never comes).
async function settled(
  shot: () => Buffer,
  wanted: (seen: Buffer) => boolean = () => true,
  tries = 100,
): Promise<Buffer> {
  let last = shot()
  for (let i = 0; i < tries; i++) {
    await sleep(200)
    const seen = shot()
    if (seen.equals(last) && wanted(seen)) return seen
    last = seen
  }
  return last
}

// Taps a point until a part of the screen changes from what it showed before, and returns what it
// shows then. The page drops a tap on a control shown less than half a second before (its tap
// guard), so a tap that changed nothing is tried again.
async function tapUntilChanged(
  id: string,
  point: readonly [number, number],
  shot: () => Buffer,
  taps = 1,
): Promise<Buffer> {
  const before = shot()
  for (let attempt = 0; attempt < 10; attempt++) {
    x11.click(id, point[0], point[1], taps)
    const seen = await settled(shot, (s) => !s.equals(before), 10)
    if (!seen.equals(before)) return seen
  }
  return before
}

// Types the demo PIN and, once the floor shows, switches it to its halls.
async function signIn(window: CashierWindow, sim: Sim): Promise<void> {
  const pinScreen = window.halls()
  const floorsBefore = (await sim.requests()).filter((r) => r.path === '/api/floor').length
  x11.type('1111')
  for (let i = 0; i < 100; i++) {
    if ((await sim.requests()).filter((r) => r.path === '/api/floor').length > floorsBefore) break
    await sleep(100)
  }
  await settled(window.halls, (seen) => !seen.equals(pinScreen))
  await tapUntilChanged(window.id, at.hallMode, window.halls)
}

// The items of a web view's local storage file (SQLite; values are UTF-16 text).
function storedItems(file: string): Map<string, string> {
  const rows = execFileSync('sqlite3', [file, 'SELECT key, hex(value) FROM ItemTable'], {
    encoding: 'utf8',
  })
  const items = new Map<string, string>()
  for (const row of rows.trim().split('\n')) {
    const [key, hex] = row.split('|')
    items.set(key!, Buffer.from(hex!, 'hex').toString('utf16le'))
  }
  return items
}

describe('kiosk window', { skip: !process.env.DISPLAY && 'needs an X display (xvfb-run)' }, () => {
  let station: StubStation
  const started: Running[] = []

  // tormo serving the stub page, with the stub as its POS server.
  const tormoOnStub = (windowed: boolean) => {
    station.reset()
    const running = start('tormo', ['--url', station.url, ...(windowed ? ['--windowed'] : [])], {
      TORMO_WEB_DIR: pageDir,
    })
    started.push(running)
    return running
  }

  before(async () => {
    mkdirSync(shots, { recursive: true })
    rmSync(dataHome, { recursive: true, force: true })
    mkdirSync(pageDir, { recursive: true })
    writeFileSync(join(pageDir, 'index.html'), stubPage)
    station = await startStubStation()
  })
  after(async () => {
    for (const running of started) if (running.child.exitCode === null) running.child.kill()
    await station.close()
  })

  test('full screen covers the screen without a frame and opens no context menu', async () => {
    const running = tormoOnStub(false)
    const id = await kioskWindow(running)
    assert.equal(await middleTurns(id, pink), pink, 'the page did not show')
    await station.waitFor('hang') // a request of the page stays open through the proxy
    // The page languages the launcher puts among the browser switches at start.
    assert.match(station.acceptLanguage() ?? '', /^uz\b.*\bru\b.*\ben\b/)
    const screen = x11.screenGeometry()
    assert.deepEqual(x11.windowGeometry(id), screen)
    // Motif hints flags=2 (decorations given), decorations=0: no frame, no caption.
    assert.match(x11.windowProperty(id, '_MOTIF_WM_HINTS'), /= 0x2, 0x0, 0x0/)
    x11.screenshot(join(shots, 'fullscreen.png'))

    x11.rightClick(id, 300, 300)
    assert.equal(await middleTurns(id, green), green, 'the right click did not reach the page')
    await sleep(1000)
    assert.deepEqual(x11.popupsOnScreen(), [], 'a pop-up opened on right click') // ...no menu
    x11.screenshot(join(shots, 'fullscreen-after-right-click.png'))

    await closeAndExpectZero(id, running)
  })

  test('windowed is a centred 1366×820 "Tormo" window no smaller than 1024×640', async () => {
    const running = tormoOnStub(true)
    const id = await kioskWindow(running)
    assert.equal(await middleTurns(id, pink), pink, 'the page did not show')
    await station.waitFor('hang')
    const screen = x11.screenGeometry()
    assert.deepEqual(x11.windowGeometry(id), {
      x: Math.floor((screen.width - 1366) / 2),
      y: Math.floor((screen.height - 820) / 2),
      width: 1366,
      height: 820,
    })
    assert.match(x11.windowProperty(id, 'WM_NORMAL_HINTS'), /minimum size: 1024 by 640/)
    assert.ok(existsSync(join(dataHome, 'Tormo/WebKit')), 'no web-view data folder')
    // The icon artwork at its sizes (xprop draws those up to 64 pixels).
    const icons = x11.windowProperty(id, '_NET_WM_ICON').match(/Icon \(\d+ x \d+\)/g)
    assert.deepEqual(
      icons,
      [16, 20, 24, 32, 40, 48, 64].map((n) => `Icon (${n} x ${n})`),
    )
    x11.screenshot(join(shots, 'windowed.png'))

    await closeAndExpectZero(id, running)
  })

  test('a page whose web process dies is loaded again, at most once per ten seconds', async () => {
    const running = tormoOnStub(true)
    const id = await kioskWindow(running)
    await station.waitFor('painted-1')
    const reloads = () =>
      [
        ...running
          .stderr()
          .matchAll(
            /^(\d{4}\/\d\d\/\d\d \d\d:\d\d:\d\d) tormo: veb-ko'rinish jarayoni to'xtadi \(0x0\), sahifa qayta yuklanmoqda$/gm,
          ),
      ].map((m) => Date.parse(m[1]!.replaceAll('/', '-').replace(' ', 'T')))
    const killWebProcess = () => {
      const web = childProcesses(running.child.pid!).find((c) => c.name.startsWith('WebKitWebProc'))
      assert.ok(web, 'no web process')
      process.kill(web.pid, 'SIGKILL')
    }
    for (let round = 1; round <= 2; round++) {
      station.reset()
      killWebProcess()
      // The page comes back: it reports its first paint again, the card shows again.
      await station.waitFor('painted-1', 60_000)
      assert.equal(await middleTurns(id, pink), pink, `round ${round}: the page did not return`)
      assert.equal(reloads().length, round, running.stderr())
    }
    // The second mend waited for ten seconds after the first (stamps are whole seconds).
    const [first, second] = reloads()
    assert.ok(second! - first! >= 9_000, running.stderr())
    assert.equal(running.child.exitCode, null, 'the launcher ended')
    x11.screenshot(join(shots, 'windowed-after-web-process-died.png'))
    await closeAndExpectZero(id, running)
  })

  test('a browser that dies before the first page shows ends the process with 1', async () => {
    // window_probe opens the launcher's window straight on a page that never answers, so
    // nothing has shown when the web process goes. The web process asks for the page itself,
    // so once the request is here that process is fully up.
    station.reset()
    const running = start('window_probe', [station.url + '/api/window-event/hang'])
    started.push(running)
    await station.waitFor('hang')
    const web = childProcesses(running.child.pid!).find((c) => c.name.startsWith('WebKitWebProc'))
    assert.ok(web, 'no web process')
    process.kill(web.pid, 'SIGKILL')
    assert.equal(await running.exited, 1, running.stderr())
    assert.match(
      running.stderr(),
      /^\d{4}\/\d\d\/\d\d \d\d:\d\d:\d\d tormo: veb-ko'rinish yaratilmadi: web-process 0x0\n$/,
    )
  })

  test('the cashier app itself, in front of the stand-in server, takes a typed PIN', async () => {
    const sim = await startSim()
    try {
      const running = start('tormo', ['--url', sim.url])
      started.push(running)
      const id = await kioskWindow(running)
      await sim.waitForRequest('GET', '/api/appearance') // the PIN screen asks for its looks
      await sleep(3000) // let the screen settle for its screenshot; nothing is asserted on it
      x11.screenshot(join(shots, 'pin-screen.png'))
      // Keys reach the page without a click: the window put the focus into the web view.
      x11.type('1111')
      await sim.waitForRequest('POST', '/api/session')
      await sleep(3000)
      x11.screenshot(join(shots, 'floor.png'))
      await closeAndExpectZero(id, running)
    } finally {
      await sim.stop()
    }
  })
  test('the language and hall chosen in the window are there again after a restart', async () => {
    // A profile of its own: its web view's storage and its remembered port start empty.
    const profile = join(root, 'build/window-kept')
    rmSync(profile, { recursive: true, force: true })
    const env = { XDG_DATA_HOME: profile, XDG_STATE_HOME: join(profile, 'state') }
    const sim = await startSim()
    try {
      const first = await cashierWindow(sim, env, started)
      const uzbekHint = await settled(first.hint)
      await tapUntilChanged(first.id, at.logo, first.dialog, 7) // seven quick taps: settings
      x11.screenshot(join(shots, 'restart-settings.png'))
      await tapUntilChanged(first.id, at.russian, first.hint) // the PIN screen behind changes
      await tapUntilChanged(first.id, at.closeDialog, first.dialog)
      const russianHint = await settled(first.hint)
      assert.ok(!russianHint.equals(uzbekHint), 'choosing Russian changed nothing')
      x11.screenshot(join(shots, 'restart-pin-russian.png'))
      await signIn(first, sim)
      await tapUntilChanged(first.id, at.thirdHall, first.halls)
      const chosenHall = await settled(first.halls)
      x11.screenshot(join(shots, 'restart-hall-chosen.png'))
      await closeAndExpectZero(first.id, first.running)

      const second = await cashierWindow(sim, env, started)
      assert.equal(second.origin, first.origin, second.running.stderr())
      const hint = await settled(second.hint, (seen) => seen.equals(russianHint))
      x11.screenshot(join(shots, 'restart-pin-again.png'))
      assert.ok(hint.equals(russianHint), 'the PIN screen is not in Russian after the restart')
      await signIn(second, sim)
      const hall = await settled(second.halls, (seen) => seen.equals(chosenHall))
      x11.screenshot(join(shots, 'restart-hall-again.png'))
      assert.ok(hall.equals(chosenHall), 'the floor did not open on the chosen hall')
      await closeAndExpectZero(second.id, second.running)

      // One origin, one storage: what the page wrote is in it, the same for both starts.
      // (SQLite's -wal and -shm files may sit beside a store.)
      const folder = join(profile, 'Tormo/WebKit/localstorage')
      const stores = readdirSync(folder).filter((name) => name.endsWith('.localstorage'))
      assert.deepEqual(stores, [
        `${first.origin.replace('://', '_').replace(':', '_')}.localstorage`,
      ])
      const kept = storedItems(join(folder, stores[0]!))
      assert.equal(kept.get('tormo.lang'), 'ru')
      assert.equal(kept.get('tormo.hall'), 'vip')
    } finally {
      await sim.stop()
    }
  })
})
