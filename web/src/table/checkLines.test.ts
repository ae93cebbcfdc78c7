import { expect, test } from 'vitest'
import type { CheckLine } from 'tormo-contract'
import { liveCount, modifierText, sentRounds, unsentLines } from './checkLines'

const line = (id: string, round: number, extra: Partial<CheckLine> = {}): CheckLine => ({
  id,
  qty: 1,
  name: id,
  unitPrice: 1000,
  round,
  addedByName: `author ${round}`,
  comment: '',
  modifiers: [],
  ...extra,
})

test('unsent first, then sends newest first, lines in server order', () => {
  const items = [line('a', 1), line('b', 0), line('c', 2), line('d', 1), line('e', 0)]
  expect(unsentLines(items).map((l) => l.id)).toEqual(['b', 'e'])
  expect(sentRounds(items).map((r) => [r.round, r.author, r.lines.map((l) => l.id)])).toEqual([
    [2, 'author 2', ['c']],
    [1, 'author 1', ['a', 'd']],
  ])
})

test('voided lines do not count as live', () => {
  expect(liveCount([line('a', 1, { voidedAt: '2026-03-07T10:00:00Z' }), line('b', 0)])).toBe(1)
})

test.each([
  [
    [
      { name: 'Pishloq', quantity: 2 },
      { name: 'Sous', quantity: 1 },
    ],
    '2× Pishloq, Sous',
  ],
  [[], ''],
])('modifier text of %o is %o', (modifiers, text) => {
  expect(modifierText({ modifiers })).toBe(text)
})
