import type { ChildProcess } from 'node:child_process'
import { setTimeout as sleep } from 'node:timers/promises'
import { repoRoot, startAndWait, stopProcess } from './processes.ts'

interface LoggedRequest {
  method: string
  path: string
  body: unknown
  status: number
}

export interface Sim {
  url: string
  /** Calls a test control of the stand-in (/_sim/...). */
  control(method: string, path: string, body?: unknown): Promise<unknown>
  requests(): Promise<LoggedRequest[]>
  /** Resolves once the stand-in has answered such a request; fails after 10 s. */
  waitForRequest(method: string, path: string): Promise<void>
  stop(): Promise<void>
}

/** The stand-in POS server on a free loopback port. */
export async function startSim(): Promise<Sim> {
  const { child, match } = await startAndWait(
    process.execPath,
    ['--import', 'tsx', 'src/main.ts', '--port', '0'],
    {
      cwd: process.env.TORMO_SIM_DIR ?? repoRoot + 'sim',
      pattern: /listening on (http:\/\/127\.0\.0\.1:\d+)/,
    },
  )
  const url = match[1]!
  return simAt(url, child)
}

function simAt(url: string, child: ChildProcess): Sim {
  const control = async (method: string, path: string, body?: unknown) => {
    const res = await fetch(url + path, {
      method,
      headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    })
    if (!res.ok) throw new Error(`${method} ${path}: ${res.status} ${await res.text()}`)
    return res.json()
  }
  const requests = async () =>
    ((await control('GET', '/_sim/requests')) as { items: LoggedRequest[] }).items
  return {
    url,
    control,
    requests,
    waitForRequest: async (method, path) => {
      for (let waited = 0; waited < 10000; waited += 100) {
        if ((await requests()).some((r) => r.method === method && r.path === path)) return
        await sleep(100)
      }
      throw new Error(`the stand-in saw no ${method} ${path}`)
    },
    stop: () => stopProcess(child),
  }
}
