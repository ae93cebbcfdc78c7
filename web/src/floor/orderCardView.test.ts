import { describe, expect, test } from 'vitest'
import type { FloorLine, FloorTable } from 'tormo-contract'
import { cardViewCache, orderCardView } from './orderCardView'

const line = (name: string, extra: Partial<FloorLine> = {}): FloorLine => ({
  qty: 1,
  name,
  round: 1,
  ...extra,
})
const table = (extra: Partial<FloorTable> = {}): FloorTable => ({
  id: 't1',
  name: '12',
  hallId: 'h',
  checkId: 'c1',
  openedAt: '2026-03-07T10:05:00',
  openedByName: 'Dilnoza',
  total: 12345600,
  lines: [line('Osh', { qty: 2 }), line('Non', { round: 0 }), line('Choy', { source: 'QR' })],
  ...extra,
})

describe('order card view', () => {
  test('shows what the card needs, colours decided', () => {
    expect(orderCardView(table())).toEqual({
      id: 't1',
      name: '12',
      who: 'Dilnoza',
      clock: '10:05',
      tone: 'blue',
      total: '123 456',
      lines: [
        { qty: 2, name: 'Osh', tone: undefined },
        { qty: 1, name: 'Non', tone: 'warn' },
        { qty: 1, name: 'Choy', tone: 'qr' },
      ],
      more: 0,
    })
  })

  test.each([
    [8, 8, 0],
    [9, 8, 1],
    [20, 8, 12],
  ])('%d lines: %d shown, %d more', (count, shown, more) => {
    const view = orderCardView(
      table({ lines: Array.from({ length: count }, (_, i) => line(`d${i}`)) }),
    )
    expect([view.lines.length, view.more]).toEqual([shown, more])
  })
})

describe('card views across floor loads', () => {
  test.each<[string, Partial<FloorTable>, boolean]>([
    ['same content in a new answer', {}, true],
    ['a field no card shows', { capacity: 8, billAt: undefined }, true],
    ['a line added', { lines: [...table().lines!, line('Somsa')] }, false],
    ['a quantity changed', { lines: [line('Osh', { qty: 3 }), ...table().lines!.slice(1)] }, false],
    [
      'a line sent to the kitchen',
      { lines: table().lines!.map((l) => ({ ...l, round: 1 })) },
      false,
    ],
    ['the total', { total: 1 }, false],
    ['the bill printed', { billAt: '2026-03-07T11:00:00' }, false],
    ['another cashier', { openedByName: 'Aziz' }, false],
    ['opened a minute later', { openedAt: '2026-03-07T10:06:00' }, false],
    ['a line renamed', { lines: [line('Palov', { qty: 2 }), ...table().lines!.slice(1)] }, false],
    [
      'a line from another channel',
      { lines: [line('Osh', { qty: 2, source: 'QR' }), ...table().lines!.slice(1)] },
      false,
    ],
    ['the table renamed', { name: '13' }, false],
    ['a QR table now', { hasCloud: true }, false],
  ])('%s: view kept is %s', (_, change, kept) => {
    const viewOf = cardViewCache()
    const first = viewOf(table())
    const next = viewOf(table(change))
    expect(next === first).toBe(kept)
    expect(next).toEqual(orderCardView(table(change)))
  })

  test('tables keep their own views', () => {
    const viewOf = cardViewCache()
    const a = viewOf(table({ id: 'a', name: 'A' }))
    const b = viewOf(table({ id: 'b', name: 'B' }))
    expect([viewOf(table({ id: 'a', name: 'A' })), viewOf(table({ id: 'b', name: 'B' }))]).toEqual([
      a,
      b,
    ])
    expect(viewOf(table({ id: 'a', name: 'A' }))).toBe(a)
  })
})
