import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import type { ClosedCheck, ShiftReport } from 'tormo-contract'
import { appState } from '../state/appState'
import { fail, fakePos, later, ok } from '../testing/fakePos'
import ShiftDialog from './ShiftDialog.vue'

const report: ShiftReport = {
  shift: {
    number: 41,
    openedBy: 'Bahodir Umarov',
    openedAt: '2026-05-01T09:10:00+05:00',
    openingCash: 0,
  },
  stats: { checks: 1, byMethod: { CASH: 25_050 }, revenue: 25_050 },
  expectedCash: 25_050,
  openChecks: 0,
}
const check: ClosedCheck = {
  id: 'cc/7',
  number: 102,
  table: 'A1',
  closedAt: '2026-05-01T14:05:00+05:00',
  paid: 25_050,
}

let pos: ReturnType<typeof fakePos>

beforeEach(() => {
  appState.session = { token: 't', perms: ['shift.manage'], lang: 'uz', name: 'Ali', staffId: 's' }
  appState.toast = null
  pos = fakePos()
})

afterEach(() => {
  vi.unstubAllGlobals()
  document.body.innerHTML = ''
})

async function openDialog(): Promise<VueWrapper> {
  const dialog = mount(ShiftDialog, { global: { stubs: { teleport: true } } })
  await flushPromises()
  return dialog
}

const button = (w: VueWrapper, text: string) => {
  const found = w.findAll('button').filter((b) => b.text() === text)
  if (found.length === 0) throw new Error(`no button "${text}"`)
  return found.at(-1)!
}
/** The cash on screen: the counted amount while closing, else the pad's own display. */
const display = (w: VueWrapper) =>
  (w.find('[data-test=counted]').exists()
    ? w.find('[data-test=counted]')
    : w.find('.numpad .display')
  ).text()
const toast = () => appState.toast && { msg: appState.toast.msg, bad: appState.toast.bad }

describe('ShiftDialog', () => {
  test('while loading there are no buttons; a failed load toasts and closes', async () => {
    const answer = later()
    pos.reply('GET /api/shift', answer.reply)
    const dialog = mount(ShiftDialog, { global: { stubs: { teleport: true } } })
    await flushPromises()
    expect(dialog.find('.spinner').exists()).toBe(true)
    expect(dialog.findAll('.foot button')).toHaveLength(0)
    answer.release(fail(502, 'Kassa serveri javob bermadi'))
    await flushPromises()
    expect(toast()).toEqual({ msg: 'Kassa serveri javob bermadi', bad: true })
    expect(dialog.emitted('close')).toHaveLength(1)
  })

  test('no shift: the hint, then opening with the typed cash shows the new report', async () => {
    pos.reply('GET /api/shift', ok({ report: null }))
    pos.reply('POST /api/shift/open', ok({ report }))
    const dialog = await openDialog()
    expect(dialog.text()).toContain("Smena yopiq. To'lov qabul qilish uchun smenani oching.")
    for (const k of '500') await button(dialog, k).trigger('click')
    await button(dialog, 'Smenani ochish').trigger('click')
    await flushPromises()
    expect(pos.sent('POST /api/shift/open')).toEqual([{ cash: 500 }])
    expect(toast()).toEqual({ msg: 'Smena ochildi', bad: false })
    expect(dialog.text()).toContain('#41 · Bahodir Umarov · 09:10')
    expect(pos.sent('GET /api/checks/closed')).toHaveLength(0)
  })

  test('closing: prefilled count, one request however many taps, a failure keeps the count', async () => {
    const first = later()
    pos.reply('GET /api/shift', ok({ report }))
    pos.reply('GET /api/checks/closed', ok({ items: [] }))
    pos.reply('POST /api/shift/close', first.reply, ok({ report: null }))
    const dialog = await openDialog()
    await button(dialog, 'Smenani yopish').trigger('click')
    expect(display(dialog)).toBe('251') // 250.5 so'm, halves up
    expect(dialog.find('[data-test=cash-diff]').text()).toBe('Farq0')
    await button(dialog, '⌫').trigger('click')
    await button(dialog, '0').trigger('click')
    expect(dialog.find('[data-test=cash-diff]').text()).toBe('Farq\u22121')

    await button(dialog, 'Yopish (Z-hisobot)').trigger('click')
    await button(dialog, 'Yopish (Z-hisobot)').trigger('click')
    expect(pos.sent('POST /api/shift/close')).toEqual([{ cash: 250 }])
    first.release(fail(500, 'Printer band'))
    await flushPromises()
    expect(toast()).toEqual({ msg: 'Printer band', bad: true })
    expect(dialog.emitted('close')).toBeUndefined()
    expect(display(dialog)).toBe('250')

    await button(dialog, 'Yopish (Z-hisobot)').trigger('click')
    await flushPromises()
    expect(pos.sent('POST /api/shift/close')).toEqual([{ cash: 250 }, { cash: 250 }])
    expect(toast()).toEqual({ msg: 'Smena yopildi', bad: false })
    // The count stays on screen against what was expected until the cashier is done.
    expect(dialog.emitted('close')).toBeUndefined()
    expect(dialog.find('[data-test=z-diff]').text()).toBe('Farq\u22121')
    await button(dialog, 'Tayyor').trigger('click')
    expect(dialog.emitted('close')).toHaveLength(1)
  })

  test('closing with tables open asks once more, then shows what was left open', async () => {
    const open = { ...report, openChecks: 3 }
    pos.reply('GET /api/shift', ok({ report: open }))
    pos.reply('GET /api/checks/closed', ok({ items: [] }))
    pos.reply(
      'POST /api/shift/close',
      ok({ report: { ...open, shift: { ...open.shift, closedAt: 'x' } } }),
    )
    const dialog = await openDialog()
    await button(dialog, 'Smenani yopish').trigger('click')
    await button(dialog, 'Yopish (Z-hisobot)').trigger('click')
    expect(pos.sent('POST /api/shift/close')).toEqual([])
    expect(dialog.find('[data-test=z-open-tables]').text()).toContain('Ochiq stollar qoladi: 3')
    await button(dialog, 'Orqaga').trigger('click')
    await button(dialog, 'Smenani yopish').trigger('click')
    expect(dialog.find('[data-test=z-open-tables]').exists()).toBe(false) // asked anew
    await button(dialog, 'Yopish (Z-hisobot)').trigger('click')
    await button(dialog, 'Ha, yopish').trigger('click')
    await flushPromises()
    expect(pos.sent('POST /api/shift/close')).toEqual([{ cash: 251 }])
    expect(dialog.find('[data-test=z-diff]').text()).toBe('Farq0')
    expect(dialog.find('[data-test=z-open-left]').text()).toBe('Ochiq qolgan stollar3')
  })

  test('a shift closed on another station meanwhile: its message, then no shift', async () => {
    pos.reply('GET /api/shift', ok({ report }), ok({ report: null }))
    pos.reply('GET /api/checks/closed', ok({ items: [] }))
    pos.reply('POST /api/shift/close', fail(409, 'Smena #41 allaqachon yopilgan (Olga Kim)'))
    const dialog = await openDialog()
    await button(dialog, 'Smenani yopish').trigger('click')
    await button(dialog, 'Yopish (Z-hisobot)').trigger('click')
    await flushPromises()
    expect(toast()).toEqual({ msg: 'Smena #41 allaqachon yopilgan (Olga Kim)', bad: true })
    expect(pos.sent('POST /api/shift/close')).toHaveLength(1)
    expect(dialog.find('[data-test=shift-closed-hint]').exists()).toBe(true)
    expect(dialog.find('[data-test=z-report]').exists()).toBe(false)
    expect(display(dialog)).toBe('0') // the count is not offered as the next opening cash
  })

  test('refund: sent once per tap, the manager asked again after a wrong PIN, lists reloaded', async () => {
    pos.reply('GET /api/shift', ok({ report }))
    pos.reply(
      'GET /api/checks/closed',
      ok({ items: [check] }),
      ok({ items: [{ ...check, refundedAt: '2026-05-01T15:00:00+05:00' }] }),
    )
    const firstTry = later()
    const refundUrl = 'POST /api/checks/cc%2F7/refund'
    pos.reply(
      refundUrl,
      firstTry.reply,
      fail(500, 'Xato 500'),
      fail(403, 'Menejer tasdig‘i kerak'),
      fail(403, "Menejer PIN kodi noto'g'ri"),
      ok({}),
    )
    const dialog = await openDialog()
    await button(dialog, 'Qaytarish').trigger('click')
    const danger = () => dialog.find('[data-test=refund-form] .btn.danger')
    expect(danger().attributes('disabled')).toBeDefined()
    // The list gives way to the form: the cashier's eyes are already there.
    expect(dialog.find('[data-test=closed-check]').exists()).toBe(false)
    // A preset is one tap; the first key typed after it starts a reason of one's own.
    const presets = () => dialog.findAll('[data-test=refund-preset]')
    expect(presets().map((p) => p.text())).toEqual([
      "Mehmon rozi bo'lmadi",
      "Xato to'lov",
      "Ikki marta to'langan",
      'Sifat',
    ])
    await presets()[3]!.trigger('click')
    expect(presets()[3]!.classes()).toContain('on')
    expect(danger().attributes('disabled')).toBeUndefined()
    await button(dialog, '␣').trigger('click')
    expect(presets()[3]!.classes()).not.toContain('on')
    expect(danger().attributes('disabled')).toBeDefined() // spaces only
    for (const key of 'Sovuq') await button(dialog, key).trigger('click')
    const reasonBox = () => dialog.find('[data-test=refund-reason]').text()
    expect(reasonBox()).toBe('Sovuq|')

    // Two taps while the first request is under way send one request.
    await danger().trigger('click')
    await danger().trigger('click')
    firstTry.release(fail(500, 'Xato 500'))
    await flushPromises()
    expect(toast()).toEqual({ msg: 'Xato 500', bad: true })
    expect(reasonBox()).toBe('Sovuq|')

    const prompt = () => dialog.findComponent({ name: 'PinPrompt' })
    const enterPin = async (digits: string) => {
      for (const d of digits) await button(prompt(), d).trigger('click')
      await button(prompt(), 'Tasdiqlash').trigger('click')
      await flushPromises()
    }
    await danger().trigger('click') // 500 again
    await flushPromises()
    await danger().trigger('click') // 403: the manager is asked
    await flushPromises()
    expect(prompt().text()).toContain('Menejer tasdig‘i kerak')
    await enterPin('1234')
    expect(prompt().text()).toContain("Menejer PIN kodi noto'g'ri")
    await enterPin('9999')
    expect(prompt().exists()).toBe(false)

    expect(pos.sent(refundUrl)).toEqual([
      { reason: 'Sovuq', managerPin: '' },
      { reason: 'Sovuq', managerPin: '' },
      { reason: 'Sovuq', managerPin: '' },
      { reason: 'Sovuq', managerPin: '1234' },
      { reason: 'Sovuq', managerPin: '9999' },
    ])
    expect(toast()).toEqual({ msg: 'Chek qaytarildi', bad: false })
    expect(dialog.find('[data-test=refund-form]').exists()).toBe(false)
    expect(pos.sent('GET /api/shift')).toHaveLength(2)
    expect(dialog.find('[data-test=closed-check]').text()).toContain('Qaytarilgan')
    expect(dialog.find('[data-test=closed-check] button').exists()).toBe(false)
  })
})
