import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { appState } from '../state/appState'
import PayDialog from './PayDialog.vue'
import { usePayment } from './usePayment'

afterEach(() => {
  document.body.innerHTML = ''
  vi.unstubAllGlobals()
})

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
async function typeAmount(digits: string) {
  await tapKey('C')
  for (const d of digits) await tapKey(d)
}

const openShift = { report: { shift: { id: 'sh1' } } }
let shiftAnswer: unknown = openShift

describe('PayDialog', () => {
  beforeEach(() => vi.stubGlobal('fetch', async () => Response.json(openShift)))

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

  // The table screen's wiring, without the rest of the screen.
  const Screen = defineComponent(() => {
    const p = usePayment('z1', async () => {})
    p.payOpen.value = true
    return () =>
      p.payOpen.value
        ? h(PayDialog, {
            total: 12_500_000,
            busy: p.paying.value,
            onPay: p.payWhole,
            onClose: () => (p.payOpen.value = false),
          })
        : null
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
    expect(appState.toast?.msg).toBe('Qaytim: 5 000')
    expect(q('.drw')).toBeNull()
    screen.unmount()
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
