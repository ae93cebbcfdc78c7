import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { appState } from '../state/appState'
import { api } from './api'
import { withToast } from '../composables/reportFailure'
import { ApiError, apiRequest, onSessionRejected } from './request'

interface Seen {
  url: string
  method: string
  headers: Record<string, string>
  body: string | undefined
  signal: AbortSignal | undefined
}

let seen: Seen[] = []
let answer: () => Promise<Response>
const ended = vi.fn()

beforeEach(() => {
  seen = []
  ended.mockReset()
  onSessionRejected(() => {
    ended()
    appState.session = null
  })
  appState.session = { token: 'tok', perms: [], lang: 'uz', name: 'Ali', staffId: '1' }
  appState.online = true
  appState.toast = null
  // Fits every record these tests ask for (each ignores the others' fields), so tests about
  // what is sent can ignore the answer.
  answer = async () => new Response(JSON.stringify(EVERY_RECORD), { status: 200 })
  vi.stubGlobal('fetch', async (url: string, init: RequestInit) => {
    seen.push({
      url,
      method: init.method ?? 'GET',
      headers: init.headers as Record<string, string>,
      body: init.body as string | undefined,
      signal: init.signal ?? undefined,
    })
    return answer()
  })
})

afterEach(() => vi.unstubAllGlobals())

const EVERY_RECORD = {
  table: { id: '7', name: '7', hallId: 'h1' },
  items: [],
  total: 0,
  discount: 0,
  discountPct: 0,
  service: 0,
  servicePct: 0,
  loyaltyStale: false,
  halls: [],
  id: 'g1',
  name: 'Ali',
  phone: '998901234567',
  cashbackBalance: 0,
  change: 0,
}

const reply = (status: number, body: string) => () =>
  Promise.resolve(new Response(status === 204 ? null : body, { status }))

describe('what is sent', () => {
  test('POST without a body sends "{}" with a JSON content type; DELETE sends neither', async () => {
    await api.send('7')
    await api.deleteItem('9')
    expect(seen[0]).toMatchObject({
      url: '/api/tables/7/send',
      method: 'POST',
      body: '{}',
      headers: {
        Accept: 'application/json',
        Authorization: 'Bearer tok',
        'Content-Type': 'application/json; charset=utf-8',
      },
    })
    expect(seen[1]!.body).toBeUndefined()
    expect(seen[1]!.headers['Content-Type']).toBeUndefined()
  })

  test('no Authorization without a session', async () => {
    appState.session = null
    await api.appearance()
    expect(seen[0]!.headers.Authorization).toBeUndefined()
  })

  test('path and query values are percent-encoded', async () => {
    await api.table('a/b c')
    await api.findGuest('998+90')
    await api.tableAction('t 1', 'discount', { percent: 10 }, '')
    expect(seen.map((s) => s.url)).toEqual([
      '/api/tables/a%2Fb%20c',
      '/api/guests?phone=998%2B90',
      '/api/tables/t%201/discount',
    ])
    expect(JSON.parse(seen[2]!.body!)).toEqual({ percent: 10, managerPin: '' })
  })
})

describe('answers', () => {
  test.each([
    ['204 no content', 204, '', {}],
    ['empty 200', 200, '', {}],
    ['JSON 200', 200, '{"a":1}', { a: 1 }],
  ])('%s gives %o', async (_, status, body, value) => {
    answer = reply(status, body)
    await expect(apiRequest('GET', '/api/floor')).resolves.toEqual(value)
  })

  test.each([
    [
      '500 with a message',
      500,
      '{"message":"Oshxona yopiq","code":"CLOSED"}',
      'Oshxona yopiq',
      'CLOSED',
    ],
    ['500 with HTML', 500, '<h1>oops</h1>', 'Xato 500', undefined],
    [
      '409 with an empty message and an error code',
      409,
      '{"message":"","error":"BUSY"}',
      'Xato 409',
      'BUSY',
    ],
    ['502 from elsewhere', 502, '{"message":"Shlyuz xatosi"}', 'Shlyuz xatosi', undefined],
    ['200 with HTML', 200, '<html>', "Javob formati noto'g'ri", undefined],
  ])('%s fails with its message', async (_, status, body, message, code) => {
    answer = reply(status, body)
    const err = await apiRequest('GET', '/api/floor').catch((e: unknown) => e)
    expect(err).toBeInstanceOf(ApiError)
    expect(err).toMatchObject({ status, message, code })
    expect(appState.online).toBe(true)
  })

  test("the launcher's 502 for a POS server it cannot reach marks the station offline", async () => {
    answer = reply(502, '{"message":"Kassa serveri (tormod) javob bermadi"}')
    await expect(apiRequest('GET', '/api/status')).rejects.toMatchObject({
      status: 502,
      message: 'Kassa serveri (tormod) javob bermadi',
    })
    expect(appState.online).toBe(false)
    answer = reply(200, 'null')
    await apiRequest('GET', '/api/status')
    expect(appState.online).toBe(true)
  })

  test.each([
    [
      'unreachable',
      () => Promise.reject(new TypeError('Failed to fetch')),
      'Кассовый сервер не ответил',
    ],
    [
      "the launcher's fixed 502",
      reply(502, '{"message":"Kassa serveri (tormod) javob bermadi"}'),
      'Кассовый сервер (tormod) не ответил',
    ],
    ['a 200 with HTML', reply(200, '<html>'), 'Неверный формат ответа'],
    ['a 500 with HTML', reply(500, '<h1>oops</h1>'), 'Ошибка 500'],
  ])("the station's own text for %s follows the language in effect", async (_, a, russian) => {
    appState.lang = 'ru'
    try {
      answer = a
      await expect(apiRequest('GET', '/api/floor')).rejects.toMatchObject({ message: russian })
    } finally {
      appState.lang = 'uz'
    }
  })

  test('an unreachable server fails with status 0 and marks the station offline', async () => {
    answer = () => Promise.reject(new TypeError('Failed to fetch'))
    await expect(apiRequest('GET', '/api/floor')).rejects.toMatchObject({
      status: 0,
      message: 'Kassa serveri javob bermadi',
    })
    expect(appState.online).toBe(false)
  })

  test.each([
    ['an empty 200 to the table', () => api.table('1'), 200, ''],
    ['a bill answer without lines', () => api.bill('1'), 200, '{"table":{"name":"2"}}'],
    ['a send answer with a list for a table', () => api.send('1'), 201, '{"table":[],"items":[]}'],
    ['a floor without halls', () => api.floor(), 200, '{"tables":[]}'],
    ['a floor whose tables are not records', () => api.floor(), 200, '{"halls":[],"tables":[1]}'],
  ])('%s fails as a bad format', async (_, call, status, body) => {
    answer = reply(status, body)
    await expect(call()).rejects.toMatchObject({ status, message: "Javob formati noto'g'ri" })
  })

  test('404 from a lookup by phone means "not found"; from elsewhere it fails', async () => {
    answer = reply(404, '{"message":"yo\'q"}')
    await expect(api.findGuest('998901234567')).resolves.toBeNull()
    await expect(api.loyaltyGuest('998901234567')).resolves.toBeNull()
    await expect(api.table('1')).rejects.toMatchObject({ status: 404 })
  })

  test('aggregators gives the items or an empty list', async () => {
    answer = reply(200, '{"items":[{"id":"a","title":"Yandex"}]}')
    await expect(api.aggregators()).resolves.toEqual([{ id: 'a', title: 'Yandex' }])
    answer = reply(200, '{}')
    await expect(api.aggregators()).resolves.toEqual([])
  })
})

describe('401', () => {
  test('on any URL but /api/session ends the session, and withToast shows nothing', async () => {
    answer = reply(401, '{"message":"token"}')
    await expect(withToast(() => api.floor())).resolves.toBeUndefined()
    expect(ended).toHaveBeenCalledTimes(1)
    expect(appState.toast).toBeNull()
  })

  test('on /api/session (a wrong PIN) leaves the session alone and keeps the message', async () => {
    answer = reply(401, '{"message":"PIN noto\'g\'ri"}')
    await expect(apiRequest('POST', '/api/session', { pin: '1111' })).rejects.toMatchObject({
      status: 401,
      message: "PIN noto'g'ri",
    })
    expect(ended).not.toHaveBeenCalled()
  })

  test("a late 401 to the session before leaves the next cashier's session alone", async () => {
    let refuse: (r: Response) => void = () => {}
    answer = () => new Promise<Response>((resolve) => (refuse = resolve))
    const late = api.floor().catch(() => {})
    appState.session = { token: 'next', perms: [], lang: 'uz', name: 'Olga', staffId: '3' }
    refuse(new Response('{"message":"token"}', { status: 401 }))
    await late
    expect(ended).not.toHaveBeenCalled()
    expect(appState.session?.token).toBe('next')
  })
})

describe('withToast', () => {
  test('shows any other failure as a bad toast and gives no result', async () => {
    answer = reply(500, '{"message":"Xatolik"}')
    await expect(withToast(() => api.floor())).resolves.toBeUndefined()
    expect(appState.toast).toMatchObject({ msg: 'Xatolik', bad: true })
  })

  test('passes a result through', async () => {
    answer = reply(200, '{"halls":[]}')
    await expect(withToast(() => api.floor())).resolves.toEqual({ halls: [] })
  })
})

/** A POS server that went silent: no answer until the page gives up (which rejects the fetch). */
const silent = () => {
  const { signal } = seen[seen.length - 1]!
  return new Promise<Response>((_, reject) => {
    signal?.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')))
  })
}

/** A POS server that sends the head of its answer, then nothing more. */
const hungMidAnswer = () => {
  const { signal } = seen[seen.length - 1]!
  const body = new ReadableStream<Uint8Array>({
    start(controller) {
      controller.enqueue(new TextEncoder().encode('{"tables":'))
      signal?.addEventListener('abort', () => controller.error(new DOMException('aborted')))
    },
  })
  return Promise.resolve(new Response(body, { status: 200 }))
}

describe('a silent POS server', () => {
  afterEach(() => vi.useRealTimers())

  test.each([
    ['no answer at all', silent],
    ['an answer that stops halfway', hungMidAnswer],
  ])('a read gives up after 10 s (%s): unreachable, and the station offline', async (_, how) => {
    vi.useFakeTimers()
    answer = how
    const failed = api.floor().catch((e: unknown) => e)
    await vi.advanceTimersByTimeAsync(9999)
    expect(appState.online).toBe(true)
    await vi.advanceTimersByTimeAsync(1)
    expect(await failed).toMatchObject({ status: 0, message: 'Kassa serveri javob bermadi' })
    expect(appState.online).toBe(false)
  })

  test('a request that changes something is never abandoned by the page', async () => {
    vi.useFakeTimers()
    const release: ((r: Response) => void)[] = []
    answer = () => new Promise<Response>((resolve) => release.push(resolve))
    const calls = [api.bill('7'), api.pay('7', []), api.send('7'), api.shiftClose(0)]
    await vi.advanceTimersByTimeAsync(120000)
    expect(seen.map((s) => s.signal)).toEqual([undefined, undefined, undefined, undefined])
    expect(appState.online).toBe(true)
    release.forEach((r) => r(new Response(JSON.stringify(EVERY_RECORD), { status: 200 })))
    await expect(calls[0]).resolves.toMatchObject({ items: [] })
  })

  test('an answer within the limit leaves no timer behind', async () => {
    vi.useFakeTimers()
    await api.floor()
    expect(vi.getTimerCount()).toBe(0)
  })
})
