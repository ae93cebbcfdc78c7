import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { defineComponent, h, shallowRef } from 'vue'
import type { TableView } from 'tormo-contract'
import { appState } from '../state/appState'
import { fakePos, ok } from '../testing/fakePos'
import ChangeScreen from './ChangeScreen.vue'
import PayDialog from './PayDialog.vue'
import { usePayment } from './usePayment'

afterEach(() => {
  document.body.innerHTML = ''
  vi.unstubAllGlobals()
})

const q = (sel: string) => document.querySelector(sel) as HTMLElement | null
const toastText = (): string | undefined => appState.toast?.msg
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
async function typeAmount(digits: string) {
  await tapKey('C')
  for (const d of digits) await tapKey(d)
}

const openShift = { report: { shift: { id: 'sh1' } } }
let shiftAnswer: unknown = openShift

describe('PayDialog', () => {
  beforeEach(() => fakePos().reply('GET /api/shift', ok(openShift)))

  test('a card part split off comes first; the rest goes with the method chosen at closing', async () => {
    const dialog = mount(PayDialog, { props: { total: 12_500_000 }, attachTo: document.body })
    expect(q('.numpad .display')!.textContent).toBe('125 000')
    await tap('[data-test=method-CARD]')
    await typeAmount('50000')
    await tap('[data-test=split-part]')
    const parts = all('[data-test=part]').map((p) =>
      [...p.children].map((c) => c.textContent?.trim()),
    )
    expect(parts).toEqual([['Karta', '50 000', '✕']])
    expect(q('[data-test=due]')!.textContent).toBe('75 000')
    expect(q('.numpad .display')!.textContent).toBe('75 000')
    await tap('[data-test=method-CASH]')
    await tap('[data-test=close-check]')
    expect(dialog.emitted('pay')).toEqual([
      [
        [
          { method: 'CARD', amount: 50_000 },
          { method: 'CASH', amount: 75_000 },
        ],
      ],
    ])
    dialog.unmount()
  })

  test('change by card is warned about, not refused; an amount short of the due cannot close', async () => {
    const dialog = mount(PayDialog, { props: { total: 12_500_000 }, attachTo: document.body })
    await tap('[data-test=method-CARD]')
    await typeAmount('150000')
    expect(q('[data-test=change]')!.textContent).toBe('Qaytim: 25 000 — qaytim faqat naqddan')
    await typeAmount('124999')
    expect(q('[data-test=change]')).toBeNull()
    expect((q('[data-test=close-check]') as HTMLButtonElement).disabled).toBe(true)
    // Splitting off the whole due is not a split.
    await typeAmount('125000')
    expect((q('[data-test=split-part]') as HTMLButtonElement).disabled).toBe(true)
    dialog.unmount()
  })

  test('the check changes under the drawer: new total, parts kept, due follows, notice shown', async () => {
    const dialog = mount(PayDialog, { props: { total: 12_500_000 }, attachTo: document.body })
    await tap('[data-test=method-CARD]')
    await typeAmount('50000')
    await tap('[data-test=split-part]')
    expect(q('[data-test=check-changed]')).toBeNull()

    // Another station adds a line: the amount being entered was the due, so it follows.
    await dialog.setProps({ total: 15_000_000 })
    expect(q('[data-test=to-pay]')!.textContent).toBe('150 000')
    expect(q('[data-test=due]')!.textContent).toBe('100 000')
    expect(q('.numpad .display')!.textContent).toBe('100 000')
    expect(all('[data-test=part]')).toHaveLength(1)
    expect(q('[data-test=check-changed]')!.textContent).toContain("Chek o'zgardi")

    // A typed amount stays as typed, and no longer covers the larger check.
    await typeAmount('80000')
    await dialog.setProps({ total: 16_000_000 })
    expect(q('[data-test=due]')!.textContent).toBe('110 000')
    expect(q('.numpad .display')!.textContent).toBe('80 000')
    expect((q('[data-test=close-check]') as HTMLButtonElement).disabled).toBe(true)
    // A smaller check: the same cash now gives change.
    await dialog.setProps({ total: 10_000_000 })
    expect(q('[data-test=change]')!.textContent).toBe('Qaytim: 30 000 — qaytim faqat naqddan')
    dialog.unmount()
  })

  test('the first digit replaces the prefilled or quick amount; backspace clears it', async () => {
    const dialog = mount(PayDialog, { props: { total: 12_340_000 }, attachTo: document.body })
    const display = () => q('.numpad .display')!.textContent
    await tapKey('5')
    await tapKey('0')
    expect(display()).toBe('50')
    all('[data-test=quick]')[1]!.click() // 130 000
    await flushPromises()
    expect(display()).toBe('130 000')
    await tapKey('⌫')
    expect(display()).toBe('0')
    await tapKey('7')
    await tapKey('⌫')
    expect(display(), 'a typed amount loses one digit at a time').toBe('0')
    dialog.unmount()
  })
})

describe('taking payment', () => {
  let answers: ((r: Response) => void)[] = []
  let bodies: unknown[] = []

  beforeEach(() => {
    shiftAnswer = openShift
    answers = []
    bodies = []
    appState.tableId = 'z1'
    appState.toast = null
    vi.stubGlobal('fetch', (url: string, init: RequestInit) => {
      if (url.endsWith('/api/shift')) return Promise.resolve(Response.json(shiftAnswer))
      bodies.push(JSON.parse(init.body as string))
      return new Promise<Response>((resolve) => answers.push(resolve))
    })
  })

  const viewOf = (total: number, number: number | null): TableView => ({
    table: { id: 'z1', name: '1', hallId: 'h' },
    check: number === null ? null : { number },
    items: [],
    total,
    discount: 0,
    discountPct: 0,
    service: 0,
    servicePct: 0,
    loyaltyStale: false,
  })
  const view = shallowRef<TableView | null>(null)
  let reloads = 0

  // The table screen's wiring, without the rest of the screen.
  const Screen = defineComponent(() => {
    view.value = viewOf(12_500_000, 7)
    reloads = 0
    const p = usePayment(
      'z1',
      async () => {
        reloads += 1
      },
      view,
    )
    p.payOpen.value = true
    return () => [
      p.payOpen.value && view.value
        ? h(PayDialog, {
            total: view.value.total,
            busy: p.paying.value,
            draft: p.draft.value,
            onPay: p.payWhole,
            onEntries: p.track,
            onClose: p.cancel,
          })
        : null,
      p.changeDue.value ? h(ChangeScreen, { ...p.changeDue.value, onDone: p.dismissChange }) : null,
    ]
  })

  test('taps while a payment is on its way send nothing more and close nothing', async () => {
    const screen = mount(Screen, { attachTo: document.body })
    await tap('[data-test=close-check]')
    await tap('[data-test=close-check]')
    await tap('.frame .x')
    await tap('.foot .btn.ghost')
    expect(bodies).toHaveLength(1)
    expect(q('.drw')).not.toBeNull()
    answers[0]!(Response.json({ change: 0 }))
    await flushPromises()
    expect(q('.drw')).toBeNull()
    expect(appState.toast?.msg).toBe('Stol yopildi')
    expect(appState.tableId).toBe('')
    screen.unmount()
  })

  test('a refused payment keeps the dialog and its parts; the retry sends the same', async () => {
    const screen = mount(Screen, { attachTo: document.body })
    await tap('[data-test=method-CARD]')
    await typeAmount('50000')
    await tap('[data-test=split-part]')
    await tap('[data-test=method-CASH]')
    await typeAmount('80000')
    await tap('[data-test=close-check]')
    answers[0]!(Response.json({ message: 'Kassa band' }, { status: 500 }))
    await flushPromises()
    expect(appState.toast).toMatchObject({ msg: 'Kassa band', bad: true })
    expect(all('[data-test=part]')).toHaveLength(1)
    expect(q('.numpad .display')!.textContent).toBe('80 000')
    expect(appState.tableId).toBe('z1')

    await tap('[data-test=close-check]')
    expect(bodies[1]).toEqual(bodies[0])
    expect(bodies[0]).toEqual({
      payments: [
        { method: 'CARD', amount: 50_000 },
        { method: 'CASH', amount: 80_000 },
      ],
    })
    answers[1]!(Response.json({ change: 500_000 }))
    await flushPromises()
    expect(q('.drw')).toBeNull()
    expect(reloads, 'the refusal reloaded the table').toBe(1)
    screen.unmount()
  })

  test('change stays on screen in large type until a tap anywhere; then the floor', async () => {
    const screen = mount(Screen, { attachTo: document.body })
    await typeAmount('130000')
    await tap('[data-test=close-check]')
    answers[0]!(Response.json({ change: 500_000 }))
    await flushPromises()
    expect(q('.drw')).toBeNull()
    expect(q('[data-test=change-amount]')!.textContent).toBe('5 000')
    expect(appState.tableId, 'the change waits for the cashier').toBe('z1')
    await tap('[data-test=change-screen] .hint')
    expect(q('[data-test=change-screen]')).toBeNull()
    expect(appState.tableId).toBe('')
    screen.unmount()
  })

  test('a check paid elsewhere closes the drawer and says so; our own payment does not', async () => {
    const screen = mount(Screen, { attachTo: document.body })
    await flushPromises()
    view.value = viewOf(13_000_000, 7) // a line added elsewhere: the drawer stays
    await flushPromises()
    expect(q('[data-test=to-pay]')!.textContent).toBe('130 000')
    view.value = viewOf(0, null)
    await flushPromises()
    expect(q('.drw')).toBeNull()
    expect(appState.toast).toMatchObject({ msg: 'Bu chek boshqa kassada yopildi', bad: true })
    screen.unmount()

    appState.toast = null
    const again = mount(Screen, { attachTo: document.body })
    await flushPromises()
    await tap('[data-test=close-check]')
    view.value = viewOf(0, null) // the live event of our own payment, before its answer
    await flushPromises()
    expect(q('.drw')).not.toBeNull()
    answers[0]!(Response.json({ change: 0 }))
    await flushPromises()
    expect(toastText()).toBe('Stol yopildi')
    again.unmount()
  })

  test('with no shift open the dialog says so, offers to open one, and sends nothing', async () => {
    shiftAnswer = { report: null }
    appState.session = {
      token: 't',
      perms: ['pay.accept', 'shift.manage'],
      lang: 'uz',
      name: 'A',
      staffId: 's',
    }
    const screen = mount(Screen, { attachTo: document.body })
    await flushPromises()
    expect(q('[data-test=shift-closed-hint]')!.textContent).toContain('Smena yopiq')
    expect(q('[data-test=hint-open-shift]')).not.toBeNull()
    expect((q('[data-test=close-check]') as HTMLButtonElement).disabled).toBe(true)
    await tap('[data-test=close-check]')
    expect(bodies).toHaveLength(0)
    screen.unmount()
    appState.session = null
  })
})
