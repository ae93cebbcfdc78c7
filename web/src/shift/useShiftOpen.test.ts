import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, beforeEach, expect, test, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { appState } from '../state/appState'
import { fail, fakePos, ok } from './fakePos'
import { closeShiftDialog, openShiftDialog } from './shiftDialogOpen'
import { useShiftOpen } from './useShiftOpen'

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
