// The stand-in POS server: one Node HTTP server for the API, the event stream, the pictures
// and the test controls. Every failure becomes a JSON answer; nothing a client sends can
// bring the process down.
import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http'
import type { AddressInfo } from 'node:net'
import { EventHub } from './events.ts'
import { HttpError } from './http/errors.ts'
import { readJson, sendError, sendJson } from './http/io.ts'
import { Router } from './http/router.ts'
import { Pos } from './pos.ts'
import { bearerToken } from './rules/auth.ts'
import { STREAMING, Svg, apiRoutes } from './routes/api.ts'
import { controlRoutes, type Faults, type LoggedRequest } from './routes/controls.ts'

export interface SimOptions {
  host?: string
  port?: number
  pos?: Pos
  pingMs?: number
  /** Where unexpected errors are reported; standard error by default. */
  logError?: (message: string) => void
}

export interface RunningSim {
  url: string
  port: number
  pos: Pos
  hub: EventHub
  server: Server
  close(): Promise<void>
}

const LOG_LIMIT = 200

export async function startSim(options: SimOptions = {}): Promise<RunningSim> {
  const pos = options.pos ?? new Pos()
  const hub = new EventHub(options.pingMs)
  pos.onEvent((event) => hub.broadcast(event))
  const faults: Faults = { delayMs: 0, failNext: [] }
  const log: LoggedRequest[] = []
  const router = new Router()
  apiRoutes(router, pos, hub)
  controlRoutes(router, pos, hub, faults, log)
  const logError = options.logError ?? ((m: string) => process.stderr.write(`${m}\n`))

  const server = createServer((req, res) => {
    handle(req, res).catch((err: unknown) => {
      logError(`tormo-sim: ${err instanceof Error ? (err.stack ?? err.message) : String(err)}`)
      if (!res.headersSent) sendJson(res, 500, { message: 'Ichki xato', code: 'INTERNAL' })
      else res.destroy()
    })
  })
  server.on('clientError', (_err, socket) => socket.destroy())

  async function handle(req: IncomingMessage, res: ServerResponse): Promise<void> {
    const url = new URL(req.url ?? '/', 'http://sim')
    const method = req.method ?? 'GET'
    const isControl = url.pathname.startsWith('/_sim/')
    let status = 200
    let body: unknown = undefined
    try {
      body = method === 'GET' || method === 'HEAD' ? {} : await readJson(req)
      const spoiled = isControl ? undefined : await applyFaults(url.pathname)
      if (spoiled) {
        status = spoiled.status
        res.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8' })
        res.end(spoiled.body)
        return
      }
      const match = router.match(method, url.pathname)
      if (match.kind === 'none')
        throw new HttpError(404, `Bunday manzil yo'q: ${url.pathname}`, 'NOT_FOUND')
      if (match.kind === 'wrong-method') {
        res.setHeader('Allow', match.allowed.join(', '))
        throw new HttpError(405, `${method} bu manzilda ishlamaydi`, 'METHOD_NOT_ALLOWED')
      }
      const answer = await match.handler({
        req,
        res,
        params: match.params,
        query: url.searchParams,
        body,
      })
      if (answer === STREAMING) return
      if (answer instanceof Svg) {
        res.writeHead(200, {
          'Content-Type': 'image/svg+xml',
          'Cache-Control': 'public, max-age=3600',
        })
        res.end(answer.body)
        return
      }
      sendJson(res, 200, answer)
    } catch (err) {
      if (!(err instanceof HttpError)) throw err
      status = err.status
      sendError(res, err, callerLanguage(req))
    } finally {
      if (!isControl) remember(method, url.pathname + url.search, body, status)
    }
  }

  /** The signed-in caller's language, as the staff record gives it; none without a session. */
  function callerLanguage(req: IncomingMessage): string | undefined {
    const token = bearerToken(req.headers.authorization)
    const session = token ? pos.state.sessions.get(token) : undefined
    return session && pos.state.staff.find((s) => s.staffId === session.staffId)?.lang
  }

  /** Waits and fails as staged; gives the raw answer of a staged 2xx, sent instead of the real one. */
  async function applyFaults(
    pathname: string,
  ): Promise<{ status: number; body: string } | undefined> {
    if (faults.delayMs > 0) await new Promise((r) => setTimeout(r, faults.delayMs))
    const fault = faults.failNext.find((f) => !f.path || f.path === pathname)
    if (!fault) return undefined
    fault.count -= 1
    if (fault.count <= 0) faults.failNext.splice(faults.failNext.indexOf(fault), 1)
    if (fault.status < 300) return { status: fault.status, body: fault.body }
    throw new HttpError(fault.status, fault.message || `Sinov xatosi ${fault.status}`, 'SIMULATED')
  }

  function remember(method: string, path: string, body: unknown, status: number): void {
    log.push({ at: pos.now(), method, path: redactPath(path), body: redactBody(body), status })
    if (log.length > LOG_LIMIT) log.splice(0, log.length - LOG_LIMIT)
  }

  await new Promise<void>((resolve, reject) => {
    server.once('error', reject)
    server.listen(options.port ?? 8250, options.host ?? '127.0.0.1', () => {
      server.off('error', reject)
      resolve()
    })
  })
  const { port } = server.address() as AddressInfo
  const host = options.host ?? '127.0.0.1'
  return {
    url: `http://${host}:${port}`,
    port,
    pos,
    hub,
    server,
    close: () =>
      new Promise<void>((resolve) => {
        hub.closeAll()
        server.closeAllConnections()
        server.close(() => resolve())
      }),
  }
}

const SECRET_FIELDS = new Set(['pin', 'managerPin'])

/** The request log shows that a PIN was sent, never the PIN itself. */
function redactBody(body: unknown): unknown {
  if (body === null || typeof body !== 'object' || Array.isArray(body)) return body
  return Object.fromEntries(
    Object.entries(body).map(([k, v]) => [k, SECRET_FIELDS.has(k) && v !== '' ? '****' : v]),
  )
}

function redactPath(path: string): string {
  return path.replace(/([?&]token=)[^&]*/, '$1****')
}
