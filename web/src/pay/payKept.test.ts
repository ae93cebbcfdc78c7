// What the pay drawer holds is not thrown away: after the auto-lock, or after the server ends
// the session (401), the same cashier finds the drawer as it was; another cashier does not. The
// lock waits only for a payment on its way.
import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { beginSession, endSession, resetLockTimer, signInReason, signOut } from '../session/session'
import { appState } from '../state/appState'
import PayDialog from './PayDialog.vue'
import { usePayment } from './usePayment'

const q = (sel: string) => document.querySelector(sel) as HTMLElement | null
const all = (sel: string) => [...document.querySelectorAll<HTMLElement>(sel)]
const tap = async (sel: string) => {
  q(sel)!.click()
  await flushPromises()
}
const tapKey = async (label: string) => {
  all('.numpad .key')
    .find((k) => k.textContent?.trim() === label)!
    .click()
  await flushPromises()
}

const cashier = (staffId: string) => ({
  token: `T${staffId}`,
  perms: ['pay.accept'],
  lang: 'uz',
  name: `Kassir ${staffId}`,
  staffId,
})

let payAnswer: () => Response
let paying: ((r: Response) => void) | null
beforeEach(() => {
  vi.useFakeTimers()
  vi.stubGlobal(
    'EventSource',
    class {
      close() {}
    },
  )
  paying = null
  payAnswer = () => Response.json({ change: 0 })
  vi.stubGlobal('fetch', (url: string) => {
    if (url.endsWith('/pay')) return new Promise<Response>((resolve) => (paying = resolve))
    if (url.endsWith('/api/shift')) return Promise.resolve(Response.json({ report: { shift: {} } }))
    return Promise.resolve(Response.json({}))
  })
  beginSession(cashier('1'))
  appState.tableId = 'z1'
})
afterEach(() => {
  endSession()
  document.body.innerHTML = ''
  vi.unstubAllGlobals()
  vi.useRealTimers()
})

// The table screen's wiring for the whole check, keyed by the table as the shell keys it.
const Screen = defineComponent(() => {
  const p = usePayment('z1', async () => {})
  if (!p.draft.value) p.payOpen.value = true
  return () =>
    p.payOpen.value
      ? h(PayDialog, {
          total: 12_500_000,
          busy: p.paying.value,
          draft: p.draft.value,
          onPay: p.payWhole,
          onEntries: p.track,
          onClose: p.cancel,
        })
      : null
})

async function splitOffCard50k(): Promise<void> {
  await tap('[data-test=method-CARD]')
  await tapKey('5')
  for (let i = 0; i < 4; i++) await tapKey('0')
  await tap('[data-test=split-part]')
}

describe('auto-lock and the pay drawer', () => {
  test('a drawer with a part entered locks after a minute and comes back for its cashier', async () => {
    const screen = mount(Screen, { attachTo: document.body })
    await splitOffCard50k()
    await vi.advanceTimersByTimeAsync(59_999)
    expect(appState.session).not.toBeNull()
    await vi.advanceTimersByTimeAsync(1)
    expect(appState.session).toBeNull()
    expect(signInReason.value).toBe('') // locked, not refused: the PIN screen says nothing
    screen.unmount()

    beginSession(cashier('1'))
    expect(appState.tableId).toBe('z1')
    const back = mount(Screen, { attachTo: document.body })
    await flushPromises()
    expect(all('[data-test=part]').map((p) => p.textContent)).toEqual([
      expect.stringContaining('50 000'),
    ])
    back.unmount()
  })

  test('the cashier signing out by hand leaves nothing to come back', async () => {
    const screen = mount(Screen, { attachTo: document.body })
    await splitOffCard50k()
    signOut()
    screen.unmount()
    beginSession(cashier('1'))
    expect(appState.tableId).toBe('')
  })

  test('a payment on its way holds the lock until it is answered, then locks', async () => {
    payAnswer = () => Response.json({ message: 'Terminal javob bermadi' }, { status: 409 })
    const screen = mount(Screen, { attachTo: document.body })
    await tap('[data-test=close-check]')
    await vi.advanceTimersByTimeAsync(3 * 60_000)
    expect(appState.session).not.toBeNull()
    paying!(payAnswer())
    await flushPromises()
    expect(appState.session).toBeNull()
    screen.unmount()
  })

  test('a tap while the payment is on its way starts the minute again', async () => {
    const screen = mount(Screen, { attachTo: document.body })
    await tap('[data-test=close-check]')
    await vi.advanceTimersByTimeAsync(61_000)
    resetLockTimer() // the cashier touched the screen
    paying!(payAnswer())
    await flushPromises()
    expect(appState.session).not.toBeNull()
    await vi.advanceTimersByTimeAsync(60_000)
    expect(appState.session).toBeNull()
    screen.unmount()
  })
})

describe('a 401 mid-payment', () => {
  async function rejectedWithPartEntered(): Promise<void> {
    const screen = mount(Screen, { attachTo: document.body })
    await splitOffCard50k()
    await tap('[data-test=method-CASH]')
    await tapKey('8')
    for (let i = 0; i < 4; i++) await tapKey('0')
    await tap('[data-test=close-check]')
    paying!(Response.json({ message: 'Sessiya tugagan' }, { status: 401 }))
    await flushPromises()
    expect(appState.session).toBeNull()
    expect(signInReason.value).toBe('sessionRejected')
    screen.unmount() // the shell shows the PIN screen
  }

  test('the same cashier signing in again finds the drawer as it was', async () => {
    await rejectedWithPartEntered()
    beginSession(cashier('1'))
    expect(appState.tableId).toBe('z1')
    expect(signInReason.value).toBe('')
    const screen = mount(Screen, { attachTo: document.body })
    await flushPromises()
    const parts = all('[data-test=part]').map((p) => p.textContent)
    expect(parts).toEqual([expect.stringContaining('50 000')])
    expect(q('.numpad .display')!.textContent).toBe('80 000')
    expect(q('[data-test=method-CASH]')!.getAttribute('aria-pressed')).toBe('true')
    screen.unmount()
  })

  test('another cashier gets the floor and no drawer, and the draft is gone for good', async () => {
    await rejectedWithPartEntered()
    beginSession(cashier('2'))
    expect(appState.tableId).toBe('')
    endSession()
    beginSession(cashier('1'))
    expect(appState.tableId).toBe('')
  })
})
