// The header's two ways into this feature: the cashier button that opens the shift dialog, and
// the failed-print button that asks the server to print the first failed job again.
import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, beforeAll, beforeEach, describe, expect, test, vi } from 'vitest'
import PosHeader from '../shell/PosHeader.vue'
import { appState } from '../state/appState'
import { fail, fakePos, ok } from '../testing/fakePos'
import ShiftClosedHint from './ShiftClosedHint.vue'
import { openShiftDialog, shiftDialogOpen } from './shiftDialogOpen'
import { loadLazyComponents } from '../ui/lazyComponent'

// Dialogs are chunks of their own; loaded up front, they open at once as after the idle load.
beforeAll(loadLazyComponents)

let pos: ReturnType<typeof fakePos>
const signIn = (perms: string[]) => {
  appState.session = { token: 't', perms, lang: 'uz', name: 'Ali', staffId: 's' }
}
const mountHeader = async (props = {}) => {
  const header = mount(PosHeader, { props, global: { stubs: { teleport: true } } })
  await flushPromises()
  return header
}

beforeEach(() => {
  appState.toast = null
  appState.status = null
  pos = fakePos()
  pos.reply('GET /api/shift', ok({ report: null }))
})

afterEach(() => {
  vi.unstubAllGlobals()
  appState.session = null
})

describe('cashier button', () => {
  test('greyed without "shift.manage"; the shift line still shows', async () => {
    signIn([])
    const header = await mountHeader()
    const cashier = header.find('[data-test=cashier]')
    expect(cashier.attributes('disabled')).toBeDefined()
    expect(cashier.text()).toContain('Smena ochilmagan')
    openShiftDialog()
    expect(shiftDialogOpen.value).toBe(false)
  })

  test('opens the shift dialog; closing it reloads the shift line', async () => {
    signIn(['shift.manage'])
    const header = await mountHeader()
    await header.find('[data-test=cashier]').trigger('click')
    await flushPromises()
    expect(header.find('[data-test=open-shift]').exists()).toBe(true)
    pos.reply(
      'GET /api/shift',
      ok({
        report: {
          shift: {
            number: 42,
            openedBy: 'Ali',
            openedAt: '2026-05-01T09:05:00+05:00',
            openingCash: 0,
          },
          expectedCash: 0,
          openChecks: 0,
        },
      }),
    )
    await header.find('.x').trigger('click')
    await flushPromises()
    expect(header.find('[data-test=open-shift]').exists()).toBe(false)
    expect(header.find('[data-test=cashier]').text()).toContain('Smena: 01.05 09:05')
  })

  test('the payment hint opens the same dialog, or asks for a manager', async () => {
    signIn(['pay.accept'])
    expect(mount(ShiftClosedHint).text()).toContain('Smenani ochish uchun menejerni chaqiring')
    signIn(['pay.accept', 'shift.manage'])
    const header = await mountHeader()
    await mount(ShiftClosedHint).find('[data-test=hint-open-shift]').trigger('click')
    await flushPromises()
    expect(header.find('[data-test=open-shift]').exists()).toBe(true)
    header.unmount() // signing out takes the dialog with it
    expect(shiftDialogOpen.value).toBe(false)
  })
})

describe('failed print button', () => {
  test('shown for the first job only; each tap retries it once; stays until the status drops it', async () => {
    signIn([])
    const header = await mountHeader()
    expect(header.find('.tool.print').exists()).toBe(false)
    appState.status = { failedPrints: [{ id: 'pj/1' }, { id: 'pj-2' }] }
    await flushPromises()
    expect(header.findAll('.tool.print')).toHaveLength(1)

    const retry = 'POST /api/print-jobs/pj%2F1/retry'
    pos.reply(retry, fail(503, 'Printer hali ham javob bermayapti'), ok({}))
    await header.find('.tool.print').trigger('click')
    await flushPromises()
    expect(appState.toast).toMatchObject({ msg: 'Printer hali ham javob bermayapti', bad: true })
    await header.find('.tool.print').trigger('click')
    await flushPromises()
    expect(appState.toast).toMatchObject({ msg: 'Qayta bosish ✓', bad: false })
    expect(pos.sent(retry)).toEqual([{}, {}])
    expect(header.find('.tool.print').exists()).toBe(true)

    appState.status = { failedPrints: [] }
    await flushPromises()
    expect(header.find('.tool.print').exists()).toBe(false)
  })
})
