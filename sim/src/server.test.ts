import { afterEach, beforeEach, describe, expect, test } from 'vitest'
import type { LiveEvent } from 'tormo-contract'
import { startSim, type RunningSim } from './server.ts'

let sim: RunningSim
let token: string

beforeEach(async () => {
  sim = await startSim({ port: 0, logError: () => {} })
  token = await signIn('1111')
})
afterEach(() => sim.close())

async function signIn(pin: string): Promise<string> {
  const res = await call('POST', '/api/session', { pin }, '')
  return ((await res.json()) as { token: string }).token
}

function call(method: string, path: string, body?: unknown, auth = token): Promise<Response> {
  return fetch(sim.url + path, {
    method,
    headers: {
      ...(auth ? { Authorization: `Bearer ${auth}` } : {}),
      ...(body === undefined ? {} : { 'Content-Type': 'application/json; charset=utf-8' }),
    },
    ...(body === undefined ? {} : { body: typeof body === 'string' ? body : JSON.stringify(body) }),
  })
}

/** Reads server-sent messages from an open stream until `count` data messages arrived. */
async function readEvents(res: Response, count: number): Promise<LiveEvent[]> {
  const reader = (res.body as ReadableStream<Uint8Array>).getReader()
  const decoder = new TextDecoder()
  const events: LiveEvent[] = []
  let buffer = ''
  while (events.length < count) {
    const { value, done } = await reader.read()
    if (done) break
    buffer += decoder.decode(value, { stream: true })
    let end: number
    while ((end = buffer.indexOf('\n\n')) >= 0) {
      const message = buffer.slice(0, end)
      buffer = buffer.slice(end + 2)
      if (message.startsWith('data: ')) events.push(JSON.parse(message.slice(6)) as LiveEvent)
    }
  }
  await reader.cancel()
  return events
}

describe('errors on the wire', () => {
  test.each([
    ['no token', 'GET', '/api/floor', undefined, '', 401],
    ['an unknown token', 'GET', '/api/floor', undefined, 'bogus', 401],
    ['a wrong PIN', 'POST', '/api/session', { pin: '0000' }, '', 401],
    ['a body that is not JSON', 'POST', '/api/tables/z1/items', '{"items": [', undefined, 400],
    ['a body that is a list', 'POST', '/api/tables/z1/items', [1, 2], undefined, 400],
    ['an unknown table', 'GET', '/api/tables/z99', undefined, undefined, 404],
    ['an unknown phone', 'GET', '/api/guests?phone=998900000000', undefined, undefined, 404],
    ['a malformed phone', 'GET', '/api/guests?phone=12345', undefined, undefined, 400],
    ['an unknown path', 'GET', '/api/nothing', undefined, undefined, 404],
    ['a badly encoded path', 'GET', '/api/tables/%E0%A4%A', undefined, undefined, 400],
  ])(
    '%s answers the status with a JSON message',
    async (_name, method, path, body, auth, status) => {
      const res = await call(method, path, body, auth)
      expect(res.status).toBe(status)
      expect(res.headers.get('content-type')).toMatch(/application\/json/)
      expect(((await res.json()) as { message: string }).message).toEqual(expect.any(String))
    },
  )

  test('health, appearance and pictures answer without a session', async () => {
    const health = await call('GET', '/healthz', undefined, '')
    expect(await health.json()).toMatchObject({ ok: true, branch: expect.any(String) })
    const look = await (await call('GET', '/api/appearance', undefined, '')).json()
    expect(look).toEqual({ pinLength: 4, pinImage: '/api/images/pin.svg' })
    const pin = await call('GET', '/api/images/pin.svg', undefined, '')
    expect(pin.headers.get('content-type')).toBe('image/svg+xml')
    const menu = (await (await call('GET', '/api/menu')).json()) as { items: { image?: string }[] }
    const withPicture = menu.items.filter((i) => i.image)
    const answers = await Promise.all(
      withPicture.map((i) => call('GET', i.image ?? '', undefined, '')),
    )
    // Every picture is drawn except the one deliberately gone missing.
    expect(answers.filter((r) => r.status === 200).length).toBe(withPicture.length - 1)
  })

  test('signing out ends the token', async () => {
    expect((await call('DELETE', '/api/session')).status).toBe(200)
    expect((await call('GET', '/api/floor')).status).toBe(401)
  })
})

describe('live events', () => {
  test('a change is announced at once on every stream, the token taken percent-encoded', async () => {
    const odd = 'ab+cd/ef=='
    sim.pos.state.sessions.set(odd, { token: odd, staffId: 'st-kassir', createdAt: '' })
    const stream = await fetch(`${sim.url}/api/events?token=${encodeURIComponent(odd)}`)
    expect(stream.status).toBe(200)
    expect(stream.headers.get('content-type')).toMatch(/^text\/event-stream/)
    const events = readEvents(stream, 2)
    await call('POST', '/api/tables/z1/items', {
      items: [{ menuItemId: 'kola', qty: 1, comment: '', modifiers: [] }],
    })
    await call('POST', '/_sim/event', { kind: 'catalog' })
    expect(await events).toEqual([{ kind: 'table', id: 'z1' }, { kind: 'catalog' }])
  })

  test('a stream with an unknown token is refused; dropped streams end', async () => {
    expect((await fetch(`${sim.url}/api/events?token=nope`)).status).toBe(401)
    const stream = await fetch(`${sim.url}/api/events?token=${encodeURIComponent(token)}`)
    const events = readEvents(stream, 1)
    const dropped = await (await call('POST', '/_sim/drop-streams')).json()
    expect(dropped).toEqual({ dropped: 1 })
    expect(await events).toEqual([])
  })

  test('comment pings keep an idle stream alive', async () => {
    await sim.close()
    sim = await startSim({ port: 0, pingMs: 20, logError: () => {} })
    token = await signIn('1111')
    const stream = await fetch(`${sim.url}/api/events?token=${encodeURIComponent(token)}`)
    const reader = (stream.body as ReadableStream<Uint8Array>).getReader()
    let text = ''
    while (!text.includes(': ping')) text += new TextDecoder().decode((await reader.read()).value)
    await reader.cancel()
    expect(text).toMatch(/^: connected\n\n/)
  })
})

describe('test controls', () => {
  test('the next call fails with the staged status, once', async () => {
    await call('POST', '/_sim/fail-next', { status: 500, message: 'Baza band', path: '/api/floor' })
    const failed = await call('GET', '/api/floor')
    expect(failed.status).toBe(500)
    expect(await failed.json()).toMatchObject({ message: 'Baza band' })
    expect((await call('GET', '/api/floor')).status).toBe(200)
  })

  test('a staged 2xx answers with the given raw body; staged faults can be dropped', async () => {
    await call('POST', '/_sim/fail-next', { status: 200, path: '/api/tables/z2/bill' })
    await call('POST', '/_sim/fail-next', { status: 201, body: '<html>', path: '/api/floor' })
    await call('POST', '/_sim/fail-next', { status: 503, path: '/api/menu', count: 5 })
    const empty = await call('POST', '/api/tables/z2/bill')
    expect([empty.status, await empty.text()]).toEqual([200, ''])
    const html = await call('GET', '/api/floor')
    expect([html.status, await html.text()]).toEqual([201, '<html>'])
    expect((await call('DELETE', '/_sim/fail-next')).status).toBe(200)
    expect((await call('GET', '/api/menu')).status).toBe(200)
    expect((await call('POST', '/_sim/fail-next', { status: 302 })).status).toBe(400)
  })

  test('a failing printer lists its jobs until a retry succeeds', async () => {
    const failedPrints = async () =>
      ((await (await call('GET', '/api/status')).json()) as { failedPrints: { id: string }[] })
        .failedPrints
    await call('POST', '/_sim/printer', { failing: true })
    expect((await call('POST', '/api/tables/z2/bill')).status).toBe(200)
    const [job] = await failedPrints()
    expect(job?.id).toEqual(expect.any(String))
    const retry = () =>
      call('POST', `/api/print-jobs/${encodeURIComponent(job?.id ?? '')}/retry`, {})
    expect((await retry()).status).toBe(503)
    expect(await failedPrints()).toHaveLength(1)
    await call('POST', '/_sim/printer', { failing: false })
    expect((await retry()).status).toBe(200)
    expect(await failedPrints()).toEqual([])
  })

  test('the request log shows what was sent but no PIN or token', async () => {
    await call('POST', '/api/items/l-1010/void', { reason: 'Xato', managerPin: '9999' })
    await call('POST', '/api/items/l-1011/void', { reason: 'Xato', managerPin: '' })
    await fetch(`${sim.url}/api/events?token=abc`)
    const { items } = (await (await call('GET', '/_sim/requests')).json()) as {
      items: { path: string; body: unknown; status: number }[]
    }
    expect(items.slice(-3)).toEqual([
      expect.objectContaining({ body: { reason: 'Xato', managerPin: '****' }, status: 200 }),
      expect.objectContaining({ body: { reason: 'Xato', managerPin: '' }, status: 403 }),
      expect.objectContaining({ path: '/api/events?token=****', status: 401 }),
    ])
    expect(JSON.stringify(items)).not.toMatch(/1111|9999/)
  })

  test('scale adds a large floor and menu', async () => {
    await call('POST', '/_sim/scale', { tables: 300, items: 2000 })
    const floor = (await (await call('GET', '/api/floor')).json()) as { tables: unknown[] }
    const menu = (await (await call('GET', '/api/menu')).json()) as { items: unknown[] }
    expect(floor.tables.length).toBe(28 + 300)
    expect(menu.items.length).toBeGreaterThan(2000)
  })

  test('reset brings the demo back', async () => {
    await call('POST', '/api/tables/z1/items', {
      items: [{ menuItemId: 'kola', qty: 1, comment: '', modifiers: [] }],
    })
    await call('POST', '/_sim/reset', { shiftOpen: false })
    expect(
      (
        (await (await call('GET', '/api/tables/z1', undefined, await signIn('1111'))).json()) as {
          check: unknown
        }
      ).check,
    ).toBeNull()
    const shift = await (await call('GET', '/api/shift', undefined, await signIn('1111'))).json()
    expect(shift).toEqual({ report: null })
  })
})
