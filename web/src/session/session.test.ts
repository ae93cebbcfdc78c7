import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { appState } from '../state/appState'
import { endSession, loadAppearance, resetLockTimer, signIn } from './session'

interface Call {
  method: string
  url: string
  auth: string | undefined
}
let calls: Call[] = []
let routes: Record<string, () => Response>

beforeEach(() => {
  vi.useFakeTimers()
  calls = []
  routes = {
    'POST /api/session': () =>
      Response.json({
        token: 'T1',
        perms: ['bill.print'],
        lang: 'ru',
        name: 'Dilnoza',
        staffId: '7',
      }),
    'GET /api/appearance': () => Response.json({ pinLength: 4, pinImage: '/p.jpg' }),
  }
  vi.stubGlobal(
    'EventSource',
    class {
      close() {}
    },
  )
  vi.stubGlobal('fetch', async (url: string, init: RequestInit) => {
    const method = init.method ?? 'GET'
    calls.push({ method, url, auth: (init.headers as Record<string, string>).Authorization })
    return routes[`${method} ${url}`]?.() ?? Response.json({})
  })
  appState.deviceLang = 'uz'
  appState.lang = 'uz'
  sessionStorage.clear()
  localStorage.clear()
})

afterEach(() => {
  endSession()
  vi.unstubAllGlobals()
  vi.useRealTimers()
})

test('signing in stores the session, takes its language and starts live updates', async () => {
  await signIn('1234')
  expect(appState.session?.name).toBe('Dilnoza')
  expect(appState.lang).toBe('ru')
  expect(JSON.parse(sessionStorage.getItem('tormo.session')!)).toMatchObject({ token: 'T1' })
  expect(calls.map((c) => `${c.method} ${c.url}`)).toContain('GET /api/status')
})

describe('auto-lock', () => {
  test('59 s keep the session, a tap restarts the minute, 60 s idle sign out with the token', async () => {
    await signIn('1234')
    appState.tableId = '5'
    await vi.advanceTimersByTimeAsync(59000)
    expect(appState.session).not.toBeNull()
    resetLockTimer() // a tap at 59 s
    await vi.advanceTimersByTimeAsync(59000)
    expect(appState.session).not.toBeNull()
    await vi.advanceTimersByTimeAsync(1000)
    expect(appState.session).toBeNull()
    expect(calls).toContainEqual({ method: 'DELETE', url: '/api/session', auth: 'Bearer T1' })
    expect(sessionStorage.getItem('tormo.session')).toBeNull()
    expect(appState).toMatchObject({ lang: 'uz', tableId: '', status: null })
  })

  test('after sign-out nothing more is polled', async () => {
    await signIn('1234')
    endSession()
    const count = calls.filter((c) => c.url === '/api/status').length
    await vi.advanceTimersByTimeAsync(120000)
    expect(calls.filter((c) => c.url === '/api/status')).toHaveLength(count)
  })
})

describe('appearance', () => {
  test('is copied into the store and remembered', async () => {
    await loadAppearance()
    expect(appState).toMatchObject({ pinLength: 4, pinImage: '/p.jpg' })
    expect(localStorage.getItem('tormo.pinLength')).toBe('4')
    expect(localStorage.getItem('tormo.pinImage')).toBe('/p.jpg')
  })

  test('a failed request keeps what was remembered', async () => {
    appState.pinLength = 5
    routes['GET /api/appearance'] = () => new Response('oops', { status: 500 })
    await loadAppearance()
    expect(appState.pinLength).toBe(5)
  })

  test('a missing or odd length means free length', async () => {
    routes['GET /api/appearance'] = () => Response.json({ pinLength: 'six' })
    await loadAppearance()
    expect(appState).toMatchObject({ pinLength: 0, pinImage: '' })
  })
})

test('a Russian cashier is signed in only once the Russian texts are in, so nothing shows in Uzbek', async () => {
  // Fresh modules: the Russian table is not loaded yet, as on an Uzbek station's first sign-in.
  vi.resetModules()
  const fresh = await import('./session')
  const { appState: state } = await import('../state/appState')
  const { translate } = await import('../i18n/translate')
  await fresh.signIn('1234')
  expect(state.lang).toBe('ru')
  expect(translate('lock')).toBe('Заблокировать')
  fresh.endSession()
})
