// The real kiosk window on an X display (run under xvfb-run): `tormo` shows its UI full screen
// or windowed with the right geometry, a right click opens no menu, and closing the window
// ends the process with status 0 while a proxied request is still in flight. Screenshots land
// in build/window-shots/ to be looked at.
//
// Most cases serve a stub page (TORMO_WEB_DIR): a pink card on a dark page that turns green
// when a right click reaches it, read back from the window's pixels. The last case shows the
// real web app in front of the stand-in server.
import { spawn, type ChildProcess } from 'node:child_process'
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { dirname, join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { startSim } from '../lib/sim.ts'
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
  const env: NodeJS.ProcessEnv = { ...process.env, XDG_DATA_HOME: dataHome, ...extraEnv }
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
})
