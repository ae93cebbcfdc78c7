import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, beforeEach, expect, test, vi } from 'vitest'
import type { LoyaltyGuest, LoyaltyStatus } from 'tormo-contract'
import { ApiError } from '../api/request'
import { appState } from '../state/appState'
import LoyaltyDialog from './LoyaltyDialog.vue'

const api = vi.hoisted(() => ({
  loyaltyStatus: vi.fn(),
  loyaltyConnect: vi.fn(),
  loyaltyGuest: vi.fn(),
  loyaltyApply: vi.fn(),
  loyaltyRemove: vi.fn(),
}))
vi.mock('../api/api', () => ({ api }))

const READY: LoyaltyStatus = { connected: true, reachable: true, status: { syncStale: false } }
const malika: LoyaltyGuest = {
  id: 'vlm-1002',
  firstName: 'Malika',
  lastName: 'Yusupova',
  available: { Keshbek: 1_240_000, "Sovg'a": 0 },
}

beforeEach(() => {
  appState.lang = 'uz'
  appState.toast = null
  for (const f of Object.values(api)) f.mockReset()
})
afterEach(() => {
  document.body.innerHTML = ''
})

async function open(status: LoyaltyStatus, props: Partial<Record<string, unknown>> = {}) {
  api.loyaltyStatus.mockResolvedValue(status)
  const dialog = mount(LoyaltyDialog, {
    props: { tableId: 'z1', guestPhone: '', applied: 0, ...props },
    attachTo: document.body,
  })
  await flushPromises()
  return dialog
}
const $ = (sel: string) => document.body.querySelector(sel) as HTMLElement | null
const footTexts = () =>
  [...document.body.querySelectorAll('.foot button')].map((b) => b.textContent?.trim())
const applyButton = () => $('[data-test=loyalty-apply]') as HTMLButtonElement
async function fill(sel: string, value: string): Promise<void> {
  const input = $(`${sel} input`) as HTMLInputElement
  input.value = value
  input.dispatchEvent(new Event('input'))
  await flushPromises()
}

test("the attached guest's phone opens straight onto the balances", async () => {
  api.loyaltyGuest.mockResolvedValue(malika)
  await open(READY, { guestPhone: '998935551122' })
  expect(api.loyaltyGuest.mock.calls).toEqual([['998935551122']])
  const card = $('[data-test=loyalty-guest]')!.textContent
  expect(card).toContain('Malika Yusupova')
  expect(card).toContain('Keshbek: 12 400')
  expect(card).not.toContain("Sovg'a") // a balance of 0 is not shown
})

test('with the service down no lookup is made, not even for a known phone', async () => {
  await open({ connected: true, reachable: false }, { guestPhone: '998935551122' })
  expect(api.loyaltyGuest).not.toHaveBeenCalled()
  expect($('[data-test=loyalty-down]')?.textContent).toContain('Velmora javob bermayapti')
  expect(footTexts()).toEqual(['Bekor'])
})

test('a found guest earns without a manager: the spend starts empty, the chip spends it all', async () => {
  api.loyaltyGuest.mockResolvedValue(malika)
  api.loyaltyApply.mockResolvedValue({ result: { discountTotal: 0, spendTotal: 800_050 } })
  await open(READY, { guestPhone: '998935551122', due: 800_050 })
  const spend = $('[data-test=spend] input') as HTMLInputElement
  expect(spend.value).toBe('')
  expect($('[data-test=manager-pin]')).toBeNull()
  expect(applyButton().disabled).toBe(false)
  $('[data-test=spend-whole]')!.click()
  await flushPromises()
  expect(spend.value).toBe('8000.5') // the due, smaller than the 12 400 balance
  expect($('[data-test=manager-pin]')).not.toBeNull()
  expect(applyButton().disabled).toBe(true)
  await fill('[data-test=manager-pin]', '9999')
  applyButton().click()
  await flushPromises()
  expect(api.loyaltyApply.mock.calls[0]![1]).toMatchObject({
    spend: [{ kind: 'Keshbek', amount: 800_050 }],
  })
})

test('spending waits for the manager PIN, refuses more than the balance, then applies', async () => {
  api.loyaltyGuest.mockResolvedValue(malika)
  api.loyaltyApply.mockResolvedValue({
    result: { discountTotal: 100_000, spendTotal: 1250, earn: [] },
    available: true,
  })
  const dialog = await open(READY, { guestPhone: '998935551122' })
  await fill('[data-test=spend]', '12400.01')
  expect(document.body.textContent).toContain("Balansdan ko'p")
  expect(applyButton().disabled).toBe(true)
  await fill('[data-test=spend]', '12.5')
  expect(applyButton().disabled).toBe(true) // no PIN yet
  await fill('[data-test=manager-pin]', '9999')
  applyButton().click()
  applyButton().click() // a second tap while the first runs sends nothing
  await flushPromises()
  expect(api.loyaltyApply.mock.calls).toEqual([
    ['z1', { guestId: 'vlm-1002', managerPin: '9999', spend: [{ kind: 'Keshbek', amount: 1250 }] }],
  ])
  expect(dialog.emitted('changed')).toHaveLength(1)
  expect($('[data-test=loyalty-result]')?.textContent).toContain('Chegirma')
  expect($('[data-test=spend]')).toBeNull()
  expect($('[data-test=clear-phone]')).toBeNull()
  expect(footTexts()).toEqual(['Tayyor'])
})

test('a failed apply keeps the fields and reports no change', async () => {
  api.loyaltyGuest.mockResolvedValue(malika)
  api.loyaltyApply.mockRejectedValue(new ApiError(403, "Menejer PIN kodi noto'g'ri"))
  const dialog = await open(READY, { guestPhone: '998935551122' })
  await fill('[data-test=spend]', '100')
  await fill('[data-test=manager-pin]', '1234')
  applyButton().click()
  await flushPromises()
  expect(appState.toast).toMatchObject({ msg: "Menejer PIN kodi noto'g'ri", bad: true })
  expect(dialog.emitted('changed')).toBeUndefined()
  expect(($('[data-test=manager-pin] input') as HTMLInputElement).value).toBe('1234')
  expect(footTexts()).toEqual(["Qo'llash"])
})

test('no rules: a red toast, and the table is still reloaded', async () => {
  api.loyaltyApply.mockResolvedValue({ result: null, available: false })
  const dialog = await open(READY)
  applyButton().click()
  await flushPromises()
  expect(api.loyaltyApply.mock.calls).toEqual([['z1', { guestId: '', managerPin: '' }]])
  expect(appState.toast).toMatchObject({ msg: "Qoidalar yo'q: chek to'liq narxda", bad: true })
  expect(dialog.emitted('changed')).toHaveLength(1)
})

test('removing is offered only when applied, and closes the drawer', async () => {
  await open(READY)
  expect($('[data-test=loyalty-remove]')).toBeNull()
  document.body.innerHTML = ''
  api.loyaltyRemove.mockResolvedValue({})
  const dialog = await open(READY, { applied: 1 })
  $('[data-test=loyalty-remove]')!.click()
  await flushPromises()
  expect(api.loyaltyRemove.mock.calls).toEqual([['z1']])
  expect(dialog.emitted('changed')).toHaveLength(1)
  expect(dialog.emitted('close')).toHaveLength(1)
})

test.each([
  [
    'the service down',
    () => api.loyaltyStatus.mockResolvedValue({ connected: true, reachable: false }),
  ],
  ['the status failing', () => api.loyaltyStatus.mockRejectedValue(new ApiError(502, 'Xato 502'))],
])('with %s a bonus on the check can still be removed', async (_name, status) => {
  status()
  api.loyaltyRemove.mockResolvedValue({})
  const dialog = mount(LoyaltyDialog, {
    props: { tableId: 'z1', guestPhone: '', applied: 1 },
    attachTo: document.body,
  })
  await flushPromises()
  expect(footTexts()).toEqual(['Olib tashlash', 'Bekor'])
  const down = $('[data-test=loyalty-down]')?.textContent ?? ''
  expect(down).not.toContain("to'liq narxda yopish mumkin") // not true while the bonus stands
  if (down) expect(down).toContain('Olib tashlang')
  $('[data-test=loyalty-remove]')!.click()
  await flushPromises()
  expect(api.loyaltyRemove.mock.calls).toEqual([['z1']])
  expect(dialog.emitted('changed')).toHaveLength(1)
  expect(dialog.emitted('close')).toHaveLength(1)
})

test('a number the service does not know says so, with nothing about a name to type', async () => {
  api.loyaltyGuest.mockResolvedValue(null)
  await open(READY, { guestPhone: '998901112233' })
  const note = $('[data-test=loyalty-not-found]')!.textContent
  expect(note).toContain("Velmorada bu raqamli mehmon yo'q")
  expect(document.body.textContent).not.toContain('ismini yozib')
})

test('linking sends the port as a number and the code trimmed, then looks again', async () => {
  api.loyaltyConnect.mockResolvedValue({})
  await open({ connected: false, reachable: false })
  const connect = $('[data-test=connect]') as HTMLButtonElement
  expect(connect.disabled).toBe(true)
  const inputs = [...document.body.querySelectorAll('[data-test=loyalty-connect] input')]
  for (const [i, v] of ['8300', ' 482916 ', ''].entries()) {
    const input = inputs[i] as HTMLInputElement
    input.value = v
    input.dispatchEvent(new Event('input'))
  }
  await flushPromises()
  api.loyaltyStatus.mockResolvedValue(READY)
  connect.click()
  await flushPromises()
  expect(api.loyaltyConnect.mock.calls).toEqual([[8300, '482916', '']])
  expect(appState.toast).toMatchObject({ msg: 'Velmora ulandi', bad: false })
  expect(footTexts()).toEqual(["Qo'llash"])
})
