import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, beforeAll, beforeEach, expect, test, vi } from 'vitest'
import { apiRequest } from '../api/request'
import { appState } from '../state/appState'
import PinScreen from './PinScreen.vue'
import { endSession } from './session'
import { loadLazyComponents } from '../ui/lazyComponent'

// Dialogs are chunks of their own; loaded up front, they open at once as after the idle load.
beforeAll(loadLazyComponents)

let releaseSignIn: (r: Response) => void = () => {}
let pins: string[] = []

beforeEach(() => {
  pins = []
  appState.pinLength = 4
  appState.session = null
  vi.stubGlobal(
    'EventSource',
    class {
      close() {}
    },
  )
  vi.stubGlobal('fetch', (url: string, init: RequestInit) => {
    if (url === '/api/session' && init.method === 'POST') {
      pins.push(JSON.parse(init.body as string).pin)
      return new Promise<Response>((resolve) => (releaseSignIn = resolve))
    }
    return Promise.resolve(Response.json({}))
  })
})

afterEach(() => {
  endSession()
  document.body.innerHTML = ''
  vi.unstubAllGlobals()
})

const press = (key: string) =>
  window.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true }))

test('keys pressed while a sign-in is under way are ignored; a refusal shows and clears', async () => {
  const screen = mount(PinScreen, { attachTo: document.body })
  for (const k of '1234') press(k)
  expect(pins).toEqual(['1234'])
  press('5')
  press('Backspace')
  releaseSignIn(Response.json({ message: "PIN noto'g'ri" }, { status: 401 }))
  await flushPromises()
  expect(screen.find('.error').text()).toBe("PIN noto'g'ri")
  expect(screen.find('.dots').classes()).toContain('shake')
  expect(screen.findAll('.pdot.filled')).toHaveLength(0)
  press('7')
  await flushPromises()
  expect(screen.find('.error').text()).toBe('')
  expect(screen.findAll('.pdot.filled')).toHaveLength(1)
  screen.unmount()
})

test('free length: Enter with three digits does nothing, a sixth digit submits', async () => {
  appState.pinLength = 0
  const screen = mount(PinScreen, { attachTo: document.body })
  for (const k of '123') press(k)
  press('Enter')
  expect(pins).toEqual([])
  expect(screen.find('.key.go').attributes('disabled')).toBeDefined()
  for (const k of '456') press(k)
  expect(pins).toEqual(['123456'])
  screen.unmount()
})

test('digits typed while the settings are open do not reach the PIN', async () => {
  vi.useFakeTimers()
  const screen = mount(PinScreen, { attachTo: document.body })
  for (let i = 0; i < 7; i++) {
    await screen.find('button[aria-label=Tormo]').trigger('click')
    vi.advanceTimersByTime(100)
  }
  expect(document.querySelector('.dlg')).not.toBeNull()
  press('1')
  await flushPromises()
  expect(screen.findAll('.pdot.filled')).toHaveLength(0)
  screen.unmount()
  vi.useRealTimers()
})

test('after the server refused the token the PIN screen says why it is back', async () => {
  appState.session = { token: 'T', perms: [], lang: 'uz', name: 'A', staffId: '1' }
  vi.stubGlobal('fetch', async () => Response.json({}, { status: 401 }))
  await apiRequest('GET', '/api/floor').catch(() => {})
  expect(appState.session).toBeNull()
  const screen = mount(PinScreen, { attachTo: document.body })
  expect(screen.find('[data-test=sign-in-reason]').text()).toBe(
    'Server sessiyani yakunladi. Davom etish uchun PIN kodni qayta kiriting.',
  )
  screen.unmount()
  endSession() // a sign-out by the cashier or the lock needs no explanation
  const plain = mount(PinScreen, { attachTo: document.body })
  expect(plain.find('[data-test=sign-in-reason]').exists()).toBe(false)
  plain.unmount()
})
