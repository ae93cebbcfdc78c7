import { afterEach, beforeEach, expect, test, vi } from 'vitest'
import { nextTick } from 'vue'
import { appState } from '../state/appState'
import { fakePos } from '../testing/fakePos'
import { knownShift, loadShift } from './shiftStore'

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

const open = { id: 's1', openedAt: '2026-03-07T08:00:00+05:00' }
const replies = {
  open: () => Response.json({ report: { shift: open } }),
  closed: () => Response.json({ report: { shift: { ...open, closedAt: '2026-03-07T20:00:00Z' } } }),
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
