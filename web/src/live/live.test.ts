import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { appState } from '../state/appState'
import { startLive, stopLive, subscribeEvents, subscribeReconnect } from './live'

// A stand-in for the browser's event source: the tests open, fail and feed it by hand.
class FakeSource {
  static all: FakeSource[] = []
  onopen: (() => void) | null = null
  onmessage: ((m: { data: string }) => void) | null = null
  onerror: (() => void) | null = null
  closed = false
  constructor(readonly url: string) {
    FakeSource.all.push(this)
  }
  close() {
    this.closed = true
  }
  static get live() {
    return FakeSource.all.filter((s) => !s.closed)
  }
  static get last() {
    return FakeSource.all[FakeSource.all.length - 1]!
  }
}

let statusCalls = 0
const answering = () => Promise.resolve(new Response('{"sync":{"online":true}}', { status: 200 }))
/** The POS server silent: no answer until the page gives up, or until it is back. */
let held: (() => void)[] = []
const silent = (init?: RequestInit) =>
  new Promise<Response>((resolve, reject) => {
    init?.signal?.addEventListener('abort', () => reject(new DOMException('aborted')))
    held.push(() => void answering().then(resolve))
  })
function comeBack(): void {
  statusAnswer = answering
  held.forEach((answer) => answer())
  held = []
}
let statusAnswer: (init?: RequestInit) => Promise<Response> = answering

beforeEach(() => {
  vi.useFakeTimers()
  FakeSource.all = []
  statusCalls = 0
  statusAnswer = answering
  held = []
  vi.stubGlobal('EventSource', FakeSource)
  vi.stubGlobal('fetch', async (_url: string, init?: RequestInit) => {
    statusCalls++
    return statusAnswer(init)
  })
  appState.session = { token: 'a+b/c', perms: [], lang: 'uz', name: 'A', staffId: '1' }
  appState.online = true
})

afterEach(() => {
  stopLive()
  vi.unstubAllGlobals()
  vi.useRealTimers()
})

/** Fails the current stream each time and records the delay until the next attempt. */
function delaysOfFailures(n: number): number[] {
  const delays: number[] = []
  for (let i = 0; i < n; i++) {
    const before = FakeSource.all.length
    FakeSource.last.onerror!()
    let waited = 0
    while (FakeSource.all.length === before) {
      vi.advanceTimersByTime(250)
      waited += 250
    }
    delays.push(waited)
  }
  return delays
}

describe('reconnecting', () => {
  test('waits 1, 2, 4, 8, 15, 15 s between failing attempts and marks the station offline', () => {
    startLive()
    expect(FakeSource.last.url).toBe('/api/events?token=a%2Bb%2Fc')
    expect(delaysOfFailures(6)).toEqual([1000, 2000, 4000, 8000, 15000, 15000])
    expect(appState.online).toBe(false)
  })

  test('a stream that was open and drops is retried after 1 s', () => {
    startLive()
    delaysOfFailures(3)
    FakeSource.last.onopen!()
    expect(appState.online).toBe(true)
    expect(delaysOfFailures(2)).toEqual([1000, 2000])
  })

  test('screens hear when the stream is back after a break, not when it first opens', () => {
    const reloads = vi.fn()
    const off = subscribeReconnect(reloads)
    startLive()
    FakeSource.last.onopen!()
    expect(reloads).not.toHaveBeenCalled()
    delaysOfFailures(2)
    FakeSource.last.onopen!()
    expect(reloads).toHaveBeenCalledTimes(1)
    delaysOfFailures(1)
    off()
    FakeSource.last.onopen!()
    expect(reloads).toHaveBeenCalledTimes(1)
  })

  test('signing out while a reconnect is pending leaves no timer and no request', async () => {
    startLive()
    await vi.advanceTimersByTimeAsync(0)
    FakeSource.last.onerror!()
    stopLive()
    const sources = FakeSource.all.length
    const polls = statusCalls
    await vi.advanceTimersByTimeAsync(60000)
    expect(FakeSource.all.length).toBe(sources)
    expect(statusCalls).toBe(polls)
    expect(vi.getTimerCount()).toBe(0)
  })
})

test('startLive twice leaves one stream and one poll', async () => {
  startLive()
  startLive()
  await vi.advanceTimersByTimeAsync(10000)
  expect(FakeSource.live).toHaveLength(1)
  expect(statusCalls).toBe(3) // one at each start, then one poll 10 s later
  expect(appState.status).toEqual({ sync: { online: true } })
})

test('handlers run in order, a throwing one does not stop the rest, bad data is ignored', () => {
  const seen: string[] = []
  const offs = [
    subscribeEvents((e) => seen.push('first ' + e.kind)),
    subscribeEvents(() => {
      throw new Error('broken screen')
    }),
    subscribeEvents((e) => seen.push('third ' + e.id)),
  ]
  startLive()
  FakeSource.last.onmessage!({ data: 'not json' })
  FakeSource.last.onmessage!({ data: '{"kind":"table","id":"12"}' })
  offs.forEach((off) => off())
  FakeSource.last.onmessage!({ data: '{"kind":"table","id":"13"}' })
  expect(seen).toEqual(['first table', 'third 12'])
})

describe('a POS server that goes silent and comes back', () => {
  test('offline within 15 s of going silent, whenever between two polls it happens', async () => {
    for (const after of [0, 5000, 9999]) {
      appState.online = true
      startLive()
      FakeSource.last.onopen!()
      await vi.advanceTimersByTimeAsync(after)
      statusAnswer = silent
      let waited = 0
      while (appState.online) {
        await vi.advanceTimersByTimeAsync(100)
        waited += 100
      }
      expect(waited).toBeLessThanOrEqual(15000)
      stopLive()
      statusAnswer = answering
    }
  })

  test('online again within 5 s of its return, and the screens load again once', async () => {
    const reloads = vi.fn()
    const off = subscribeReconnect(reloads)
    startLive()
    FakeSource.last.onopen!()
    statusAnswer = silent
    await vi.advanceTimersByTimeAsync(60000)
    expect(appState.online).toBe(false)
    expect(FakeSource.live).toHaveLength(1) // the stream stays while a dead one is not proven
    comeBack()
    let waited = 0
    while (!appState.online) {
      await vi.advanceTimersByTimeAsync(100)
      waited += 100
    }
    expect(waited).toBeLessThanOrEqual(5000)
    expect(reloads).toHaveBeenCalledTimes(1)
    off()
  })

  test('a late status answer still counts: a slow server is not shown offline for long', async () => {
    let answerNow: () => void = () => {}
    statusAnswer = () =>
      new Promise<Response>((resolve) => (answerNow = () => void resolve(answering())))
    startLive()
    await vi.advanceTimersByTimeAsync(4000)
    expect(appState.online).toBe(false)
    answerNow()
    await vi.advanceTimersByTimeAsync(0)
    expect(appState.online).toBe(true)
  })

  test('a stream silent for 45 s while the status fails is closed and opened again', async () => {
    startLive()
    const first = FakeSource.last
    first.onopen!()
    statusAnswer = silent
    await vi.advanceTimersByTimeAsync(44000)
    expect(first.closed).toBe(false)
    await vi.advanceTimersByTimeAsync(20000)
    expect(first.closed).toBe(true)
    expect(FakeSource.live).toHaveLength(1)
    expect(FakeSource.last).not.toBe(first)
  })

  test('a quiet stream is left open while the status answers, and a message keeps it alive', async () => {
    startLive()
    const first = FakeSource.last
    first.onopen!()
    await vi.advanceTimersByTimeAsync(120000)
    expect(first.closed).toBe(false)
    statusAnswer = silent
    for (let t = 0; t < 120000; t += 20000) {
      first.onmessage!({ data: '{"kind":"shift"}' })
      await vi.advanceTimersByTimeAsync(20000)
    }
    expect(first.closed).toBe(false)
  })
})

test('a 401 on the status poll ends the session before the screens hear the station is back', async () => {
  // The session module ends a rejected session as the page does; the screens reload on return.
  await import('../session/session')
  const { api } = await import('../api/api')
  const sent: { url: string; auth: string | undefined }[] = []
  vi.stubGlobal('fetch', async (url: string, init?: RequestInit) => {
    const auth = (init?.headers as Record<string, string> | undefined)?.Authorization
    sent.push({ url, auth })
    if (url === '/api/status') return new Response('{"message":"Sessiya tugagan"}', { status: 401 })
    return new Response('{}', { status: 200 })
  })
  const reloads = vi.fn(() => void api.shift().catch(() => {}))
  const stop = subscribeReconnect(reloads)
  appState.online = false // the stream was refused: the station shows offline
  startLive()
  await vi.advanceTimersByTimeAsync(0)
  stop()

  expect(appState.session).toBeNull()
  expect(reloads).not.toHaveBeenCalled()
  const after = sent.slice(sent.findIndex((s) => s.url === '/api/status') + 1)
  expect(after.filter((s) => s.auth !== undefined)).toEqual([])
})
