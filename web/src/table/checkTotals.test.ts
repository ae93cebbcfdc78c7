import { describe, expect, test } from 'vitest'
import type { CheckLine, TableView } from 'tormo-contract'
import { checkTotalRows } from './checkTotals'

const line = (unitPrice: number, qty: number, voided = false): CheckLine => ({
  id: `l${unitPrice}`,
  qty,
  name: 'Osh',
  unitPrice,
  round: 1,
  addedByName: 'A',
  comment: '',
  modifiers: [],
  ...(voided ? { voidedAt: '2026-05-01T12:00:00Z' } : {}),
})

/** A view as the POS server builds it: discount first, then service, then the balance spent. */
function view(fields: {
  subtotal: number
  pct?: number
  loyaltyDiscount?: number
  servicePct?: number
  spend?: number
  sendSubtotal?: boolean
}): TableView {
  const byPercent = Math.round((fields.subtotal * (fields.pct ?? 0)) / 100)
  const discount = byPercent + (fields.loyaltyDiscount ?? 0)
  const service = Math.round(((fields.subtotal - discount) * (fields.servicePct ?? 0)) / 100)
  const total = fields.subtotal - discount + service - (fields.spend ?? 0)
  return {
    table: { id: 't', name: '1', hallId: 'h' },
    check: { number: 1 },
    items: [line(fields.subtotal / 2, 2), line(999_900, 1, true)],
    total,
    discount,
    discountPct: fields.pct ?? 0,
    service,
    servicePct: fields.servicePct ?? 0,
    loyaltyStale: false,
    ...(fields.sendSubtotal === false ? {} : { subtotal: fields.subtotal }),
    ...(fields.loyaltyDiscount ? { loyaltyDiscount: fields.loyaltyDiscount } : {}),
    ...(fields.spend ? { loyaltySpend: fields.spend } : {}),
  }
}

describe('check total rows', () => {
  test.each([
    ['nothing but the lines', view({ subtotal: 100_000 }), []],
    [
      'a percentage discount and service',
      view({ subtotal: 100_000, pct: 10, servicePct: 10 }),
      ['subtotal 100000', 'discount -10000', 'service 9000'],
    ],
    [
      'a loyalty discount and balance spent on a discounted check',
      view({ subtotal: 200_000, pct: 10, loyaltyDiscount: 5_400, servicePct: 10, spend: 50_000 }),
      [
        'subtotal 200000',
        'discount -20000',
        'loyaltyDiscount -5400',
        'service 17460',
        'loyaltySpend -50000',
      ],
    ],
    [
      'a server that sends no subtotal (voided lines left out)',
      view({ subtotal: 100_000, pct: 5, sendSubtotal: false }),
      ['subtotal 100000', 'discount -5000'],
    ],
  ])('%s', (_name, v, expected) => {
    const rows = checkTotalRows(v)
    expect(rows.map((r) => `${r.key} ${r.amount}`)).toEqual(expected)
    if (rows.length > 0) expect(rows.reduce((sum, r) => sum + r.amount, 0)).toBe(v.total)
  })

  test('the percentage row names its percentage and leaves the loyalty part to its own row', () => {
    const rows = checkTotalRows(view({ subtotal: 100_000, pct: 10, loyaltyDiscount: 3_000 }))
    expect(rows.map((r) => r.label)).toEqual([
      'Buyurtma summasi',
      'Chegirma 10%',
      'Bonus chegirmasi',
    ])
  })
})
