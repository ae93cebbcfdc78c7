import { spawn } from 'node:child_process'
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync, chmodSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { setTimeout as sleep } from 'node:timers/promises'
import { repoRoot, startAndWait, stopProcess } from './processes.ts'

export interface Station {
  /** The page's address on the station's loopback server. */
  url: string
  stop(): Promise<void>
}

export const TORMO = join(repoRoot, 'build/release/tormo')

/**
 * Starts the real launcher in front of the POS server at `posUrl`. Without a display it opens
 * "the default browser", which $BROWSER points at a script that only writes down the address.
 * `webDir` serves that folder instead of the app carried inside, and `tormo` names another build
 * of the launcher (benches compare two builds).
 */
export async function startStation(
  posUrl: string,
  webDir?: string,
  tormo = TORMO,
): Promise<Station> {
  if (!existsSync(tormo)) throw new Error(`${tormo} is missing: run bash scripts/build.sh first`)
  const dir = mkdtempSync(join(tmpdir(), 'tormo-e2e-'))
  const urlFile = join(dir, 'url')
  const opener = join(dir, 'browser.sh')
  writeFileSync(
    opener,
    `#!/bin/sh\nprintf '%s' "$1" > '${urlFile}.tmp' && mv '${urlFile}.tmp' '${urlFile}'\n`,
  )
  chmodSync(opener, 0o755)
  // Its remembered port lives in the run's own folder, never in the user's.
  const env: NodeJS.ProcessEnv = { ...process.env, BROWSER: opener, XDG_STATE_HOME: dir }
  delete env.DISPLAY
  delete env.WAYLAND_DISPLAY
  delete env.TORMO_URL
  if (webDir) env.TORMO_WEB_DIR = webDir
  const child = spawn(tormo, ['--url', posUrl], {
    env,
    stdio: ['ignore', 'ignore', 'pipe'],
    detached: true,
  })
  let log = ''
  child.stderr!.on('data', (d: Buffer) => (log += d.toString()))
  for (let waited = 0; !existsSync(urlFile); waited += 100) {
    if (child.exitCode !== null) throw new Error(`tormo exited with ${child.exitCode}:\n${log}`)
    if (waited > 30000) throw new Error(`tormo opened no page within 30 s:\n${log}`)
    await sleep(100)
  }
  const url = readFileSync(urlFile, 'utf8').trim()
  return {
    url,
    stop: async () => {
      await stopProcess(child)
      rmSync(dir, { recursive: true, force: true })
    },
  }
}

/**
 * Development only: the built page served by Vite's preview server with its proxy, for when
 * the launcher is not at hand. The suites always use the launcher unless told otherwise.
 */
export async function startPreview(posUrl: string, webDir?: string): Promise<Station> {
  const { child, match } = await startAndWait(
    'npx',
    [
      'vite',
      'preview',
      ...['--port', '0', '--host', '127.0.0.1', '--bypass-lock'],
      ...(webDir ? ['--outDir', webDir] : []),
    ],
    {
      cwd: join(repoRoot, 'web'),
      env: { ...process.env, TORMO_POS_URL: posUrl },
      pattern: /(http:\/\/127\.0\.0\.1:\d+)/,
    },
  )
  return { url: match[1]! + '/', stop: () => stopProcess(child) }
}

export function startFront(posUrl: string, webDir?: string, tormo?: string): Promise<Station> {
  return process.env.TORMO_E2E_FRONT === 'preview'
    ? startPreview(posUrl, webDir)
    : startStation(posUrl, webDir, tormo)
}
