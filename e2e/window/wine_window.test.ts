// The Windows kiosk window under Wine, with the stand-in WebView2 runtime of
// launcher/tests/standin (Wine has no WebView2). scripts/windows-test.sh runs it under
// xvfb-run with TORMO_WINE_PREFIX set. The runtime is found the way tormo.exe finds an installed
// one: through the EdgeUpdate registration this test writes. The stand-in logs every call it
// gets with its slot; the cases read that log, the window on the X display and the exit status.
// Screenshots land in build/window-shots/wine-*.png, to be looked at.
import { execFileSync, spawn, type ChildProcess } from 'node:child_process'
import {
  copyFileSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  rmSync,
  statSync,
  writeFileSync,
} from 'node:fs'
import { existsSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { dirname, join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { startStubStation, type StubStation } from './stub_station.ts'
import * as x11 from './x11.ts'

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..')
const windowsBuild = join(root, 'build/windows')
const shots = join(root, 'build/window-shots')
const prefix = process.env.TORMO_WINE_PREFIX
const clientId = '{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms))
const hardeningBytes = statSync(join(root, 'launcher/resources/hardening.js')).size

const wineEnv = (extra: NodeJS.ProcessEnv = {}): NodeJS.ProcessEnv => ({
  ...process.env,
  WINEPREFIX: prefix,
  WINEDEBUG: '-all',
  WINEDLLOVERRIDES: 'winemenubuilder.exe=d',
  ...extra,
})
const wine = (...args: string[]) =>
  execFileSync('wine', args, { env: wineEnv(), encoding: 'utf8' }).trim()
const windowsPath = (path: string) => 'Z:' + path.replaceAll('/', '\\')

interface Run {
  child: ChildProcess
  exited: Promise<number | null>
  stderr: () => string
  calls: () => Array<{ ms: number; text: string }>
  browserOpened: () => string
}

describe('kiosk window under Wine', { skip: !prefix && 'run by scripts/windows-test.sh' }, () => {
  let station: StubStation
  let scratch: string
  let logFile: string // the station's kept log, in the Wine user's LOCALAPPDATA
  const runs: Run[] = []

  function start(options: { fail?: string; args?: string[]; exe?: string } = {}): Run {
    const callLog = join(scratch, `calls-${runs.length}.log`)
    const opened = join(scratch, `opened-${runs.length}.txt`)
    const exe = options.exe ?? join(windowsBuild, 'tormo.exe')
    const env = wineEnv({
      TORMO_STANDIN_LOG: windowsPath(callLog),
      TORMO_STANDIN_FAIL: options.fail ?? '',
      TORMO_TEST_OPENED: opened,
    })
    delete env.TORMO_URL
    delete env.WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS
    const child = spawn('wine', [exe, '--url', station.url, ...(options.args ?? [])], {
      env,
      stdio: ['ignore', 'ignore', 'pipe'],
    })
    let stderr = ''
    child.stderr!.on('data', (chunk) => (stderr += chunk))
    // The exit can be told before the last of standard error has been read: the status is
    // given once the pipe has ended too (or, should a process Wine started keep it open, after
    // at most 5 s more), so a log line written just before the end is never missed.
    const drained = new Promise<void>((r) => child.stderr!.once('end', () => r()))
    const exited = new Promise<number | null>((r) =>
      child.on('exit', (code) => void Promise.race([drained, sleep(5000)]).then(() => r(code))),
    )
    const read = (file: string) => (existsSync(file) ? readFileSync(file, 'utf8') : '')
    const run: Run = {
      child,
      exited,
      stderr: () => stderr,
      calls: () =>
        read(callLog)
          .split('\n')
          .filter(Boolean)
          .map((line) => ({
            ms: Number(line.split(' ', 1)[0]),
            text: line.slice(line.indexOf(' ') + 1),
          })),
      browserOpened: () => read(opened),
    }
    runs.push(run)
    return run
  }

  const texts = (run: Run) => run.calls().map((c) => c.text)
  // The launcher's log lines among what Wine itself may print on standard error: the start-up
  // line that every start writes, and the lines of what happened after it.
  const allLogLines = (run: Run) =>
    run
      .stderr()
      .split('\n')
      .filter((line) => /^\d{4}\/\d\d\/\d\d \d\d:\d\d:\d\d /.test(line))
  const startLine = /^\S+ \S+ tormo: Tormo \S+(?: \(\S+\))? ishga tushdi; /
  const startupLines = (run: Run) => allLogLines(run).filter((line) => startLine.test(line))
  const logLines = (run: Run) => allLogLines(run).filter((line) => !startLine.test(line))

  async function until<T>(what: string, run: Run, probe: () => T | undefined | false): Promise<T> {
    for (let i = 0; i < 600; i++) {
      const seen = probe()
      if (seen) return seen
      if (run.child.exitCode !== null) break
      await sleep(100)
    }
    const seen = probe()
    if (seen) return seen
    throw new Error(`${what}; calls:\n${texts(run).join('\n')}\nstderr:\n${run.stderr()}`)
  }

  const navigations = (run: Run) => run.calls().filter((c) => / Navigate /.test(c.text))
  const navigated = (run: Run, count = 1) =>
    until(`no navigation ${count}`, run, () => navigations(run).length >= count && navigations(run))

  // taskkill without /f posts WM_CLOSE to the program's windows, as the close button does.
  async function closeWindow(run: Run): Promise<number | null | 'still running'> {
    wine('taskkill', '/im', 'tormo.exe')
    return Promise.race([run.exited, sleep(60_000).then(() => 'still running' as const)])
  }

  before(async () => {
    mkdirSync(shots, { recursive: true })
    scratch = mkdtempSync(join(tmpdir(), 'tormo-wine-window-'))
    // The installed runtime as EdgeUpdate records it: a versioned folder holding the runtime's
    // library, named under the user's ClientState key; its version under the Clients key.
    const folder = join(scratch, 'EdgeWebView/Application/120.0.2210.91')
    mkdirSync(join(folder, 'EBWebView/x64'), { recursive: true })
    copyFileSync(
      join(windowsBuild, 'standin-runtime/EmbeddedBrowserWebView.dll'),
      join(folder, 'EBWebView/x64/EmbeddedBrowserWebView.dll'),
    )
    const edgeUpdate = 'HKCU\\Software\\Microsoft\\EdgeUpdate'
    wine(
      'reg',
      'add',
      `${edgeUpdate}\\ClientState\\${clientId}`,
      '/v',
      'EBWebView',
      '/d',
      windowsPath(folder),
      '/f',
    )
    wine(
      'reg',
      'add',
      `${edgeUpdate}\\Clients\\${clientId}`,
      '/v',
      'pv',
      '/d',
      '120.0.2210.91',
      '/f',
    )
    const localAppData = wine('cmd', '/c', 'echo %LOCALAPPDATA%')
    logFile = join(
      execFileSync('winepath', ['-u', localAppData], { env: wineEnv(), encoding: 'utf8' }).trim(),
      'Tormo/logs/tormo.log',
    )
    // Wine opens URLs with the first program of its browser list; on a display that would be
    // the desktop's real browser. This one only writes down the address.
    const browser = join(scratch, 'browser.sh')
    writeFileSync(browser, '#!/bin/sh\nprintf \'%s\' "$1" > "$TORMO_TEST_OPENED"\n', {
      mode: 0o755,
    })
    wine('reg', 'add', 'HKCU\\Software\\Wine\\WineBrowser', '/v', 'Browsers', '/d', browser, '/f')
    station = await startStubStation()
  })
  after(async () => {
    for (const run of runs) if (run.child.exitCode === null) run.child.kill('SIGKILL')
    await station?.close()
    rmSync(scratch, { recursive: true, force: true })
  })

  test('full screen: found through the registry, set up in order, closed with 0', async () => {
    const run = start()
    const [navigation] = await navigated(run)
    const calls = texts(run)
    // The built-in path: the runtime's own entry point, joining a running browser, installed kind.
    assert.ok(
      calls.includes('runtime CreateWebViewEnvironmentWithOptionsInternal join=1 kind=0'),
      calls.join('\n'),
    )
    // The switches, in the variable and in the environment options, the same.
    const switches =
      '--disable-features=Translate,TranslateUI,msEdgeTranslate,msTranslate --accept-lang=uz,ru,en --renderer-process-limit=1 --js-flags=--max-old-space-size=256'
    assert.ok(calls.includes(`variable ${switches}`), calls.join('\n'))
    assert.ok(
      calls.includes(`options[3] get_AdditionalBrowserArguments ${switches}`),
      calls.join('\n'),
    )
    assert.ok(
      calls.some((c) => /^data folder .*\\Tormo\\WebView2$/.test(c)),
      calls.join('\n'),
    )
    // Debugging off at creation, then the eight settings off in their order, each in its slot.
    assert.deepEqual(
      calls.filter((c) => c.startsWith('settings[') && !c.includes('QueryInterface')),
      [
        'settings[12] put_AreDevToolsEnabled 0',
        'settings[14] put_AreDefaultContextMenusEnabled 0',
        'settings[10] put_IsStatusBarEnabled 0',
        'settings[18] put_IsZoomControlEnabled 0',
        'settings[24] put_AreBrowserAcceleratorKeysEnabled 0',
        'settings[30] put_IsPinchZoomEnabled 0',
        'settings[32] put_IsSwipeNavigationEnabled 0',
        'settings[20] put_IsBuiltInErrorPageEnabled 0',
        'settings[14] put_AreDefaultContextMenusEnabled 0',
        'settings[12] put_AreDevToolsEnabled 0',
      ],
    )
    // The hardening script, whole, before the page is asked for.
    const script = calls.indexOf(
      `webview[27] AddScriptToExecuteOnDocumentCreated ${hardeningBytes} bytes`,
    )
    assert.ok(script >= 0 && script < calls.indexOf(navigation!.text), calls.join('\n'))
    assert.ok(!calls.some((c) => c.startsWith('unexpected')), calls.join('\n'))
    // The page is the launcher's own loopback server; the window covers the screen, no frame.
    const match =
      /^webview\[5\] Navigate (http:\/\/127\.0\.0\.1:\d+)\/? window=(\S+) style=0x(\w+) minimum=(\S+)$/.exec(
        navigation!.text,
      )
    assert.ok(match, navigation!.text)
    assert.equal((await fetch(match[1] + '/_alive')).status, 204)
    const screen = x11.screenGeometry()
    assert.equal(match[2], `0,0,${screen.width}x${screen.height}`)
    const style = parseInt(match[3]!, 16)
    assert.equal((style & 0x90000000) >>> 0, 0x90000000, 'not WS_POPUP | WS_VISIBLE')
    assert.equal(style & 0x00c00000, 0, 'a caption')
    assert.equal(match[4], '1024x640')
    // Wine without a window manager keeps the X window where the framed window was (its
    // rectangle above is the Windows truth); it must be on the display all the same.
    await until('no window titled "Tormo"', run, () => x11.windowsNamed('Tormo').length > 0)
    await sleep(500) // the stand-in paints once its area is sized; nothing is asserted on it
    x11.screenshot(join(shots, 'wine-fullscreen.png'))

    assert.equal(await closeWindow(run), 0, run.stderr())
    assert.deepEqual(logLines(run), [], 'no log line on a clean close')
    // Only the start-up line, in window mode, and kept in the station's log file as well.
    const [started, ...more] = startupLines(run)
    assert.match(started ?? '', / UI http:\/\/127\.0\.0\.1:\d+ \(oyna\)$/, run.stderr())
    assert.deepEqual(more, [])
    assert.ok(readFileSync(logFile, 'utf8').includes(started + '\n'), 'not in ' + logFile)
    // Every reference the stand-in handed out came back.
    assert.ok(texts(run).includes('detach live=0'), texts(run).join('\n'))
  })

  test('-windowed: a framed 1366×820 window, centred, no smaller than 1024×640', async () => {
    const run = start({ args: ['-windowed'] })
    const [navigation] = await navigated(run)
    const screen = x11.screenGeometry()
    const left = Math.floor((screen.width - 1366) / 2)
    const top = Math.floor((screen.height - 820) / 2)
    const match = / window=(\S+) style=0x(\w+) minimum=(\S+)$/.exec(navigation!.text)
    assert.ok(match, navigation!.text)
    assert.equal(match[1], `${left},${top},1366x820`)
    assert.equal(
      (parseInt(match[2]!, 16) & 0x00cf0000) >>> 0,
      0x00cf0000,
      'not WS_OVERLAPPEDWINDOW',
    )
    assert.equal(match[3], '1024x640')
    // Without a window manager Wine may give the X window only the client area: the window's
    // own rectangle above is the Windows truth; here it must at least be on the display.
    await until('no window titled "Tormo"', run, () => x11.windowsNamed('Tormo').length > 0)
    await sleep(500)
    x11.screenshot(join(shots, 'wine-windowed.png'))
    assert.equal(await closeWindow(run), 0, run.stderr())
  })

  test('WebView2Loader.dll beside the executable is used first', async () => {
    const folder = join(scratch, 'with-loader')
    mkdirSync(folder, { recursive: true })
    copyFileSync(join(windowsBuild, 'tormo.exe'), join(folder, 'tormo.exe'))
    copyFileSync(
      join(windowsBuild, 'standin-loader/WebView2Loader.dll'),
      join(folder, 'WebView2Loader.dll'),
    )
    const run = start({ exe: join(folder, 'tormo.exe'), args: ['-windowed'] })
    await navigated(run)
    assert.ok(
      texts(run).includes('loader CreateCoreWebView2EnvironmentWithOptions folder=(null)'),
      texts(run).join('\n'),
    )
    assert.ok(!texts(run).some((c) => c.startsWith('runtime ')))
    assert.equal(await closeWindow(run), 0, run.stderr())
  })

  // What each failure while the window is made ends in: the exit status and the one log line
  // (none for an ordinary end), or the default browser when no window could be made.
  const failures: Array<{ fail: string; status: number | 'browser'; line?: RegExp }> = [
    { fail: 'environment-refused', status: 'browser' },
    {
      fail: 'environment-failed',
      status: 1,
      line: /tormo: WebView2 muhiti yaratilmadi: 0x80070005/,
    },
    {
      fail: 'controller-refused',
      status: 1,
      line: /tormo: WebView2 brauzeri yaratilmadi: 0x80070578/,
    },
    {
      fail: 'controller-failed',
      status: 1,
      line: /tormo: WebView2 brauzeri yaratilmadi: 0x8007139F/,
    },
    {
      fail: 'webview-missing',
      status: 1,
      line: /tormo: WebView2 brauzeri yaratilmadi: 0x80004002/,
    },
    {
      fail: 'settings-missing',
      status: 1,
      line: /tormo: WebView2 sozlamalari yaratilmadi: 0x80004005/,
    },
    { fail: 'close-during-creation', status: 0 },
  ]
  for (const row of failures) {
    test(`${row.fail}: ${row.status === 'browser' ? 'the default browser' : `status ${row.status}`}`, async () => {
      const run = start({ fail: row.fail, args: ['-windowed'] })
      if (row.status === 'browser') {
        const url = await until('the default browser was not opened', run, () =>
          run.browserOpened(),
        )
        assert.match(url, /^http:\/\/127\.0\.0\.1:\d+\/?$/)
        assert.deepEqual(logLines(run), [])
        const started = await until('no start-up line', run, () => startupLines(run)[0])
        assert.match(started, / UI http:\/\/127\.0\.0\.1:\d+ \(brauzer\)$/)
        // The wine process is tormo.exe itself: it waits in browser mode until killed.
        run.child.kill('SIGKILL')
        await run.exited
        return
      }
      const status = await Promise.race([run.exited, sleep(60_000).then(() => 'still running')])
      assert.equal(status, row.status, texts(run).join('\n') + run.stderr())
      const lines = logLines(run)
      if (row.line) {
        assert.equal(lines.length, 1, run.stderr())
        assert.match(
          lines[0]!,
          new RegExp(/^\d{4}\/\d\d\/\d\d \d\d:\d\d:\d\d /.source + row.line.source + '$'),
        )
        // The same line is kept in the station's log file.
        assert.ok(readFileSync(logFile, 'utf8').includes(lines[0]! + '\n'), 'not in ' + logFile)
      } else {
        assert.deepEqual(lines, [])
      }
    })
  }

  test('a setting the runtime refuses is skipped and the rest are still set', async () => {
    const run = start({
      fail: 'refuse=IsZoomControlEnabled,settings5-missing',
      args: ['-windowed'],
    })
    await navigated(run)
    const calls = texts(run)
    assert.ok(calls.includes('settings[18] put_IsZoomControlEnabled 0 refused'))
    assert.ok(calls.includes('settings[0] QueryInterface Settings5 refused'))
    for (const after of [
      'put_AreBrowserAcceleratorKeysEnabled',
      'put_IsSwipeNavigationEnabled',
      'put_IsBuiltInErrorPageEnabled',
    ])
      assert.ok(
        calls.some((c) => c.includes(`] ${after} 0`)),
        `${after} not set:\n${calls.join('\n')}`,
      )
    assert.ok(calls.some((c) => c.includes('AddScriptToExecuteOnDocumentCreated')))
    assert.equal(await closeWindow(run), 0, run.stderr())
  })

  test('a dead page process: the page is loaded again, at most once per ten seconds', async () => {
    const run = start({ fail: 'process-failed=render,process-failed-count=2', args: ['-windowed'] })
    const [, second, third] = await navigated(run, 3)
    assert.match(third!.text, /Navigate http:\/\/127\.0\.0\.1:\d+\/? /)
    assert.ok(third!.ms - second!.ms >= 9_500, `second mend after ${third!.ms - second!.ms} ms`)
    const lines = logLines(run)
    assert.equal(lines.length, 2, run.stderr())
    for (const line of lines)
      assert.match(line, /^\S+ \S+ tormo: sahifa jarayoni to'xtadi, sahifa qayta yuklanmoqda$/)
    assert.equal(await closeWindow(run), 0, run.stderr())
  })

  test('a dead browser process: the browser is made anew with its settings, script and page', async () => {
    const run = start({ fail: 'process-failed=browser', args: ['-windowed'] })
    await navigated(run, 2)
    const calls = texts(run)
    assert.equal(
      calls.filter((c) => c.startsWith('runtime CreateWebViewEnvironmentWithOptionsInternal'))
        .length,
      2,
    )
    assert.equal(calls.filter((c) => c.includes('] put_IsSwipeNavigationEnabled 0')).length, 2)
    assert.equal(calls.filter((c) => c.includes('AddScriptToExecuteOnDocumentCreated')).length, 2)
    assert.deepEqual(
      logLines(run).map((line) => line.slice(20)),
      ["tormo: brauzer jarayoni to'xtadi, brauzer qayta yaratilmoqda"],
    )
    assert.equal(await closeWindow(run), 0, run.stderr())
    assert.ok(texts(run).includes('detach live=0'), texts(run).join('\n'))
  })
})
