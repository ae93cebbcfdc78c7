import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, beforeEach, expect, test, vi } from 'vitest'
import { defineComponent, h, nextTick } from 'vue'
import type { LiveEvent } from 'tormo-contract'
import { appState } from '../state/appState'
import { fakePos } from '../testing/fakePos'
import { knownShift, loadShift, useShift, useShiftOpen } from './shiftStore'

// The event stream, fed by hand: every screen's subscription lands here.
const listeners = new Set<(e: LiveEvent) => void>()
vi.mock('../live/live', async (original) => ({
  ...(await original<typeof import('../live/live')>()),
  subscribeEvents: (handler: (e: LiveEvent) => void) => {
    listeners.add(handler)
    return () => listeners.delete(handler)
  },
}))

let pos: ReturnType<typeof fakePos>

beforeEach(async () => {
  appState.session = { token: 't', perms: [], lang: 'uz', name: 'Ali', staffId: '1' }
  pos = fakePos()
})

afterEach(async () => {
  appState.session = null
  await nextTick()
  vi.unstubAllGlobals()
})

const open = { number: 7, openedBy: 'Ali', openedAt: '2026-03-07T08:00:00+05:00', openingCash: 0 }
const reportOf = (shift: object) => ({ report: { shift, expectedCash: 0, openChecks: 0 } })
const replies = {
  open: () => Response.json(reportOf(open)),
  closed: () => Response.json(reportOf({ ...open, closedAt: '2026-03-07T20:00:00Z' })),
  none: () => Response.json({ report: null }),
  failure: () => Response.json({ message: 'Baza band' }, { status: 500 }),
}

test('a failed load says nothing about the shift: nothing known stays unknown, a shift stays', async () => {
  const seen: unknown[] = []
  for (const reply of ['failure', 'open', 'failure', 'closed', 'failure', 'none'] as const) {
    pos.reply('GET /api/shift', replies[reply]())
    await loadShift()
    seen.push(knownShift.value)
  }
  expect(seen).toEqual([undefined, open, open, null, null, null])
})

test('signing out forgets the shift', async () => {
  pos.reply('GET /api/shift', replies.open())
  await loadShift()
  appState.session = null
  await nextTick()
  expect(knownShift.value).toBeUndefined()
})

test('one request per "shift" event, however many screens show the shift', async () => {
  pos.reply('GET /api/shift', replies.open())
  const header = mount(defineComponent(() => (useShift(), () => h('div'))))
  const payment = mount(defineComponent(() => (useShiftOpen(), () => h('div'))))
  await flushPromises()
  const before = pos.sent('GET /api/shift').length

  for (const listener of [...listeners]) listener({ kind: 'shift' } as LiveEvent)
  await flushPromises()
  expect(pos.sent('GET /api/shift').length - before).toBe(1)

  header.unmount()
  payment.unmount()
  expect(listeners.size).toBe(0)
})
