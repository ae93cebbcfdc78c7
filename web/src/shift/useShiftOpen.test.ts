import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, beforeEach, expect, test, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { appState } from '../state/appState'
import { fail, fakePos, later, ok } from '../testing/fakePos'
import { closeShiftDialog, openShiftDialog } from './shiftDialogOpen'
import { knownShift, useShiftOpen } from './shiftStore'

const openReport = {
  shift: { number: 42, openedBy: 'Ali', openedAt: '2026-05-01T09:00:00Z', openingCash: 0 },
  expectedCash: 0,
  openChecks: 0,
}

let pos: ReturnType<typeof fakePos>
beforeEach(() => {
  appState.session = { token: 't', perms: ['shift.manage'], lang: 'uz', name: 'A', staffId: 's' }
  pos = fakePos()
})
afterEach(() => vi.unstubAllGlobals())

test('closed only while the server says no shift; checked again when the dialog closes', async () => {
  let state: ReturnType<typeof useShiftOpen> | undefined
  mount(defineComponent(() => ((state = useShiftOpen()), () => h('div'))))

  pos.reply('GET /api/shift', ok({ report: null }))
  await state!.reload()
  expect(state!.closed.value).toBe(true)

  pos.reply('GET /api/shift', ok({ report: openReport }))
  openShiftDialog()
  await flushPromises()
  closeShiftDialog()
  await flushPromises()
  expect(state!.closed.value).toBe(false)

  pos.reply(
    'GET /api/shift',
    ok({
      report: { ...openReport, shift: { ...openReport.shift, closedAt: '2026-05-01T18:00:00Z' } },
    }),
  )
  await state!.reload()
  expect(state!.closed.value).toBe(true)

  pos.reply('GET /api/shift', fail(502, 'Kassa serveri javob bermadi'))
  await state!.reload()
  expect(state!.closed.value).toBe(false) // unknown: the payment meets the server's own answer
})

test.each([
  {
    late: 'no shift',
    older: () => ok({ report: null }),
    newer: ok({ report: openReport }),
    closed: false,
  },
  {
    late: 'a failure',
    older: () => fail(502, 'Javob yo‘q'),
    newer: ok({ report: null }),
    closed: true,
  },
])('an older answer ($late) arriving after a newer one changes nothing', async (c) => {
  let state: ReturnType<typeof useShiftOpen> | undefined
  mount(defineComponent(() => ((state = useShiftOpen()), () => h('div'))))
  await flushPromises()

  const older = later()
  pos.reply('GET /api/shift', older.reply, c.newer)
  const first = state!.reload()
  await state!.reload()
  const shown = knownShift.value
  expect(state!.closed.value).toBe(c.closed)

  older.release(c.older())
  await first
  expect(state!.closed.value).toBe(c.closed)
  expect(knownShift.value).toEqual(shown)
})
