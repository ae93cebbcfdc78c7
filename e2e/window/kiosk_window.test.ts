// The real kiosk window on an X display (run under xvfb-run): geometry in both modes, no
// context menu, and closing the window ends the process with status 0 while a request is
// still in flight. Screenshots land in build/window-shots/ to be looked at.
//
// window_probe opens the window (the launcher's openWindow) straight on a stub page that
// reports when it has painted; `tormo` itself is run against the stub as its POS server.
import { spawn, type ChildProcess } from 'node:child_process'
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync } from 'node:fs'
import { dirname, join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { startStubStation, type StubStation } from './stub_station.ts'
import * as x11 from './x11.ts'

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..')
const build = join(root, 'build/release')
const shots = join(root, 'build/window-shots')
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms))

interface Running {
  child: ChildProcess
  exited: Promise<number | null>
  stderr: () => string
}

const dataHome = join(root, 'build/window-data')

function launch(
  station: StubStation,
  windowed: boolean,
  program = 'window_probe',
  page = station.url + '/',
): Running {
  station.reset()
  const args =
    program === 'tormo'
      ? ['--url', station.url, ...(windowed ? ['--windowed'] : [])]
      : [page, ...(windowed ? ['--windowed'] : [])]
  const child = spawn(join(build, program), args, {
    env: { ...process.env, XDG_DATA_HOME: dataHome },
    stdio: ['ignore', 'ignore', 'pipe'],
  })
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

async function kioskWindow(): Promise<string> {
  for (let i = 0; i < 100; i++) {
    const [id] = x11.windowsTitled('Tormo')
    if (id) return id
    await sleep(100)
  }
  throw new Error('no window titled "Tormo"')
}

// The window is shown first and made full screen right after; give it a moment to get there.
async function settledSize(id: string, wanted: { width: number; height: number }) {
  let size = { width: 0, height: 0 }
  for (let i = 0; i < 50; i++) {
    const { width, height } = x11.windowGeometry(id)
    size = { width, height }
    if (width === wanted.width && height === wanted.height) break
    await sleep(100)
  }
  return size
}

async function closeAndExpectZero(id: string, running: Running): Promise<void> {
  spawn(join(build, 'x_close_window'), [id], { stdio: 'inherit' })
  const code = await Promise.race([running.exited, sleep(20_000).then(() => 'still running')])
  assert.equal(code, 0, `status after closing the window; stderr:\n${running.stderr()}`)
}

describe('kiosk window', { skip: !process.env.DISPLAY && 'needs an X display (xvfb-run)' }, () => {
  let station: StubStation
  const started: Running[] = []

  before(async () => {
    mkdirSync(shots, { recursive: true })
    rmSync(dataHome, { recursive: true, force: true })
    station = await startStubStation()
  })
  after(async () => {
    for (const running of started) if (running.child.exitCode === null) running.child.kill()
    await station.close()
  })

  test('full screen covers the screen without a frame and opens no context menu', async () => {
    const running = launch(station, false)
    started.push(running)
    await station.waitFor('painted-1') // painted, with the hardening script in the page
    const id = await kioskWindow()
    const screen = x11.screenGeometry()
    assert.deepEqual(x11.windowGeometry(id), {
      x: 0,
      y: 0,
      width: screen.width,
      height: screen.height,
    })
    // Motif hints flags=2 (decorations given), decorations=0: no frame, no caption.
    assert.match(x11.windowProperty(id, '_MOTIF_WM_HINTS'), /= 0x2, 0x0, 0x0/)
    x11.screenshot(join(shots, 'fullscreen.png'))

    x11.rightClick(id, 300, 300)
    await station.waitFor('contextmenu') // the click reached the page...
    await sleep(1000)
    assert.deepEqual(x11.popupsOnScreen(), [], 'a pop-up opened on right click') // ...no menu
    x11.screenshot(join(shots, 'fullscreen-after-right-click.png'))

    await closeAndExpectZero(id, running)
  })

  test('windowed is a centred 1366×820 "Tormo" window no smaller than 1024×640', async () => {
    const running = launch(station, true)
    started.push(running)
    await station.waitFor('painted-1')
    const id = await kioskWindow()
    const screen = x11.screenGeometry()
    assert.deepEqual(x11.windowGeometry(id), {
      x: Math.floor((screen.width - 1366) / 2),
      y: Math.floor((screen.height - 820) / 2),
      width: 1366,
      height: 820,
    })
    assert.match(x11.windowProperty(id, 'WM_NORMAL_HINTS'), /minimum size: 1024 by 640/)
    assert.ok(existsSync(join(dataHome, 'Tormo/WebKit')), 'no web-view data folder')
    x11.screenshot(join(shots, 'windowed.png'))

    await closeAndExpectZero(id, running)
  })

  test('a browser that dies before the first page shows ends the process with 1', async () => {
    // The page never answers, so nothing has shown when the web process goes. The web process
    // asks for the page itself, so once the request is here that process is fully up.
    const running = launch(station, false, 'window_probe', station.url + '/api/window-event/hang')
    started.push(running)
    await station.waitFor('hang')
    let web: { pid: number } | undefined
    for (let i = 0; i < 100 && !web; i++) {
      web = childProcesses(running.child.pid!).find((c) => c.name.startsWith('WebKitWebProc'))
      if (!web) await sleep(100)
    }
    assert.ok(web, 'no web process')
    process.kill(web.pid, 'SIGKILL')
    assert.equal(await running.exited, 1, running.stderr())
    assert.match(
      running.stderr(),
      /^\d{4}\/\d\d\/\d\d \d\d:\d\d:\d\d tormo: veb-ko'rinish yaratilmadi: web-process 0x0\n$/,
    )
  })

  test('tormo shows its own UI in the kiosk window and ends with 0 when it is closed', async () => {
    for (const windowed of [false, true]) {
      const running = launch(station, windowed, 'tormo')
      started.push(running)
      const id = await kioskWindow()
      const { width, height } = x11.screenGeometry()
      const wanted = windowed ? { width: 1366, height: 820 } : { width, height }
      assert.deepEqual(await settledSize(id, wanted), wanted)
      await sleep(1500) // let the page show before the screenshot; nothing is asserted on it
      x11.screenshot(join(shots, windowed ? 'tormo-windowed.png' : 'tormo-fullscreen.png'))
      await closeAndExpectZero(id, running)
    }
  })
})
