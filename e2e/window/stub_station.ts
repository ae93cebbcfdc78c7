// A stand-in for everything the kiosk window talks to: it serves a small page and records the
// events that page reports under /api/window-event/NAME. The request /api/window-event/hang is
// never answered, so that a request is always in flight while the window closes; its arrival
// is recorded as the event "hang".
import { createServer, type ServerResponse } from 'node:http'
import type { AddressInfo } from 'node:net'

export const stubPage = `<!doctype html>
<html lang="uz">
<head><meta charset="utf-8"><title>Kassa</title>
<style>
  body { margin: 0; height: 100vh; display: grid; place-items: center; background: #0b0c10;
         color: #eef2ff; font: 48px sans-serif }
  .card { padding: 40px 64px; border-radius: 24px; background: #e0457a }
</style></head>
<body>
<div class="card">Tormo — kiosk oynasi</div>
<script>
  const report = (name) => fetch('/api/window-event/' + name).catch(() => {})
  // A right click that reaches the page turns the card green: visible without any network.
  addEventListener('contextmenu', () => {
    document.querySelector('.card').style.background = '#2e7d32'
    report('contextmenu')
  })
  fetch('/api/window-event/hang').catch(() => {})
  requestAnimationFrame(() => requestAnimationFrame(() => report('painted-' + window.__tqNative)))
</script>
</body>
</html>
`

export interface StubStation {
  url: string
  waitFor(event: string, timeoutMs?: number): Promise<void>
  // Forgets the events seen so far, before the next window starts.
  reset(): void
  // The Accept-Language header of the page's last request.
  acceptLanguage(): string | undefined
  close(): Promise<void>
}

export async function startStubStation(): Promise<StubStation> {
  const seen = new Set<string>()
  const waiting = new Map<string, Array<() => void>>()
  const hanging: ServerResponse[] = []
  let acceptLanguage: string | undefined

  const server = createServer((req, res) => {
    const path = new URL(req.url ?? '/', 'http://stub').pathname
    if (path === '/healthz') {
      res.writeHead(200, { 'content-type': 'application/json' }).end('{"ok":true}')
    } else if (path.startsWith('/api/window-event/')) {
      const name = path.slice('/api/window-event/'.length)
      acceptLanguage = req.headers['accept-language']
      if (name === 'hang') hanging.push(res)
      seen.add(name)
      for (const wake of waiting.get(name) ?? []) wake()
      waiting.delete(name)
      if (name !== 'hang') res.writeHead(204).end()
    } else {
      res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' }).end(stubPage)
    }
  })
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve))
  const { port } = server.address() as AddressInfo

  return {
    url: `http://127.0.0.1:${port}`,
    waitFor(event, timeoutMs = 30_000) {
      if (seen.has(event)) return Promise.resolve()
      return new Promise((resolve, reject) => {
        const timer = setTimeout(
          () => reject(new Error(`no "${event}" from the page; it sent: ${[...seen].join(' ')}`)),
          timeoutMs,
        )
        const list = waiting.get(event) ?? []
        list.push(() => {
          clearTimeout(timer)
          resolve()
        })
        waiting.set(event, list)
      })
    },
    reset() {
      seen.clear()
      acceptLanguage = undefined
    },
    acceptLanguage: () => acceptLanguage,
    async close() {
      for (const res of hanging) res.destroy()
      server.closeAllConnections()
      await new Promise((resolve) => server.close(resolve))
    },
  }
}
