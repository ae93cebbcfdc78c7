import { describe, expect, test } from 'vitest'
import type { CheckLine, TableView } from 'tormo-contract'
import { ItemPicker } from './ItemPicker'

const line = (
  id: string,
  qty: number,
  unitPrice: number,
  round = 1,
  voided = false,
): CheckLine => ({
  id,
  qty,
  name: id,
  unitPrice,
  round,
  addedByName: '',
  comment: '',
  modifiers: [],
  ...(voided ? { voidedAt: '2026-05-01T12:00:00Z' } : {}),
})

function view(items: CheckLine[], discountPct = 0, servicePct = 0): TableView {
  return {
    table: { id: 't', name: '1', hallId: 'h' },
    check: { number: 1 },
    items,
    total: 0,
    discount: 0,
    discountPct,
    service: 0,
    servicePct,
    loyaltyStale: false,
  }
}

// osh: 3 portions sent; non: 1 portion sent; kola: unsent; salat: voided.
const mixed = () =>
  view([
    line('osh', 3, 4_500_000),
    line('non', 1, 500_000),
    line('kola', 2, 1_200_000, 0),
    line('salat', 1, 3_000_000, 1, true),
  ])

describe('ItemPicker', () => {
  test.each([
    ['a transfer lists every live line', false, ['osh', 'non', 'kola']],
    ['a split lists only sent live lines', true, ['osh', 'non']],
  ])('%s', (_name, sentOnly, ids) => {
    expect(new ItemPicker(mixed(), sentOnly).lines.map((l) => l.id)).toEqual(ids)
  })

  test.each([
    [-1, 0],
    [0, 0],
    [2, 2],
    [3, 3],
    [4, 3],
  ])('portions set to %i on a line of 3 are kept as %i', (q, kept) => {
    const p = new ItemPicker(mixed(), false)
    const osh = p.lines[0]!
    p.set(osh, q)
    expect(p.pickedOf(osh)).toBe(kept)
    expect(p.picked.has('osh')).toBe(kept > 0)
  })

  test('two portions of three go as qty 2; tapping the row then unpicks it', () => {
    const p = new ItemPicker(mixed(), false)
    const osh = p.lines[0]!
    p.set(osh, p.pickedOf(osh) + 1)
    p.set(osh, p.pickedOf(osh) + 1)
    expect(p.parts).toEqual([{ id: 'osh', qty: 2 }])
    p.toggle(osh)
    expect(p.any).toBe(false)
    p.toggle(osh)
    expect(p.parts).toEqual([{ id: 'osh', qty: 3 }])
  })

  test('parts follow the list order, not the picking order', () => {
    const p = new ItemPicker(mixed(), false)
    p.toggle(p.lines[2]!)
    p.toggle(p.lines[0]!)
    expect(p.parts.map((x) => x.id)).toEqual(['osh', 'kola'])
  })

  test('"all" needs every live line, listed or not; the chip picks and unpicks the listed', () => {
    const split = new ItemPicker(mixed(), true)
    split.toggleAll()
    expect([split.allListed, split.all]).toEqual([true, false]) // the unsent kola is not picked
    split.toggleAll()
    expect(split.any).toBe(false)

    const sentOnly = new ItemPicker(view([line('osh', 3, 100), line('non', 1, 100)]), true)
    sentOnly.toggleAll()
    expect(sentOnly.all).toBe(true)
    sentOnly.set(sentOnly.lines[0]!, 2)
    expect([sentOnly.allListed, sentOnly.all]).toEqual([false, false])
  })

  test.each([
    ['no discount or service', 0, 0, 100_000],
    ['10 % discount and 10 % service', 10, 10, 99_000],
    ['15 % service only', 0, 15, 115_000],
    ['a fractional discount percentage', 12.5, 0, 87_500],
  ])('estimated total of 100,000 with %s', (_name, discountPct, servicePct, total) => {
    const p = new ItemPicker(view([line('a', 2, 50_000)], discountPct, servicePct), true)
    p.toggle(p.lines[0]!)
    expect(p.subtotal).toBe(100_000)
    expect(p.estimatedTotal).toBe(total)
  })

  test('halves round upward in both steps', () => {
    // 1,005 − 101 (100.5) = 904; service 10 % of 904 = 90.4 → 90
    const p = new ItemPicker(view([line('a', 1, 1_005)], 10, 10), true)
    p.toggle(p.lines[0]!)
    expect(p.estimatedTotal).toBe(1_005 - 101 + 90)
  })
})
