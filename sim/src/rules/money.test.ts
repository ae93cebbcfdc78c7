import { describe, expect, test } from 'vitest'
import type { Payment } from 'tormo-contract'
import { checkAmounts, percentOf, settle, toWholeSom } from './money.ts'

describe('rounding', () => {
  test.each([
    [10_000, 10, 1_000],
    [12_345, 15, 1_852], // 1851.75
    [101, 50, 51], // 50.5 rounds up
    [99, 50, 50], // 49.5 rounds up
    [1_000, 12.5, 125],
    [0, 30, 0],
  ])('%i × %f %% = %i', (amount, pct, expected) => {
    expect(percentOf(amount, pct)).toBe(expected)
  })

  test.each([
    [12_345_650, 123_457],
    [12_345_649, 123_456],
    [50, 1],
    [49, 0],
  ])("%i minor units are %i whole so'm", (minor, som) => {
    expect(toWholeSom(minor)).toBe(som)
  })
})

describe('check amounts', () => {
  test('service charge is taken on the discounted subtotal, as the station estimates', () => {
    expect(checkAmounts({ subtotal: 100_000, discountPct: 10, servicePct: 10 })).toEqual({
      subtotal: 100_000,
      discount: 10_000,
      loyaltyDiscount: 0,
      service: 9_000,
      loyaltySpend: 0,
      total: 99_000,
    })
  })

  test('a loyalty discount adds to the percentage and the balance spend comes off last', () => {
    const a = checkAmounts({
      subtotal: 200_000,
      discountPct: 5,
      servicePct: 10,
      loyaltyDiscount: 10_000,
      loyaltySpend: 50_000,
    })
    expect(a.discount).toBe(20_000)
    expect(a.service).toBe(18_000)
    expect(a.total).toBe(200_000 - 20_000 + 18_000 - 50_000)
  })

  test('discounts never take the total below zero', () => {
    const a = checkAmounts({
      subtotal: 5_000,
      discountPct: 100,
      servicePct: 10,
      loyaltyDiscount: 9_000,
    })
    expect(a.total).toBe(0)
    expect(a.discount).toBe(5_000)
  })
})

describe('settling payments', () => {
  const pay = (...parts: [Payment['method'], number][]) =>
    parts.map(([method, amount]) => ({ method, amount }))

  test('change comes back in minor units and the till keeps cash net of it', () => {
    const r = settle(12_500_000, pay(['CARD', 50_000], ['CASH', 80_000]))
    expect(r).toEqual({
      ok: true,
      value: {
        due: 125_000,
        change: 500_000,
        taken: { CASH: 7_500_000, CARD: 5_000_000, ONLINE: 0 },
      },
    })
  })

  test("a fractional total is collected rounded to whole so'm", () => {
    const r = settle(12_345_650, pay(['CASH', 123_457]))
    expect(r.ok && r.value).toMatchObject({ due: 123_457, change: 0 })
  })

  test.each([
    ['underpayment', 12_500_000, pay(['CASH', 124_999]), /yetarli emas.*1 so'm/],
    ['card above the total', 12_500_000, pay(['CARD', 150_000]), /qaytim faqat naqddan/],
    [
      'card and online above the total',
      10_000_000,
      pay(['CARD', 60_000], ['ONLINE', 50_000]),
      /naqddan/,
    ],
  ])('refuses %s', (_name, total, payments, message) => {
    const r = settle(total, payments)
    expect(r.ok).toBe(false)
    expect(!r.ok && r.message).toMatch(message)
  })

  test('a check of zero closes with no payments', () => {
    expect(settle(0, [])).toMatchObject({ ok: true, value: { due: 0, change: 0 } })
  })
})
