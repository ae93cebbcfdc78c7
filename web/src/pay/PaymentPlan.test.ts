import { describe, expect, test } from 'vitest'
import type { PaymentMethod } from 'tormo-contract'
import { enteredAmount, PaymentPlan } from './PaymentPlan'

/** A plan of `totalMinor` with parts already taken. */
function plan(totalMinor: number, ...parts: [PaymentMethod, number][]): PaymentPlan {
  const p = new PaymentPlan(totalMinor)
  for (const [method, amount] of parts) p.addPart(method, amount)
  return p
}

describe('PaymentPlan', () => {
  test.each([
    [12_345_650, 123_457],
    [12_345_649, 123_456],
    [12_500_000, 125_000],
    [50, 1],
    [0, 0],
  ])("a total of %i minor units is %i whole so'm", (minor, whole) => {
    expect(new PaymentPlan(minor).total).toBe(whole)
  })

  test.each([
    ['no parts', plan(12_500_000), 0, 125_000],
    ['one part', plan(12_500_000, ['CARD', 50_000]), 50_000, 75_000],
    ['two parts', plan(12_500_000, ['CARD', 50_000], ['ONLINE', 25_000]), 75_000, 50_000],
    ['parts above the total', plan(12_500_000, ['CASH', 200_000]), 200_000, 0],
  ])('paid and due with %s', (_name, p, paid, due) => {
    expect([p.paid, p.due]).toEqual([paid, due])
  })

  test.each([
    // total 125,000 with a card part of 50,000: due 75,000
    [0, 0, false, false],
    [1, 0, false, true],
    [74_999, 0, false, true],
    [75_000, 0, true, false],
    [80_000, 5_000, true, false],
  ])('entering %i gives change %i, canClose %s, canSplit %s', (x, change, close, split) => {
    const p = plan(12_500_000, ['CARD', 50_000])
    expect([p.change(x), p.canClose(x), p.canSplit(x)]).toEqual([change, close, split])
  })

  test.each([
    [12_340_000, [123_400, 130_000, 150_000, 200_000]],
    [10_000_000, [100_000]],
    [500_000, [5_000, 10_000, 50_000, 100_000]],
    [0, []],
  ])('a due of %i minor units offers %j', (minor, amounts) => {
    expect(plan(minor).quickAmounts()).toEqual(amounts)
  })

  test('quick amounts follow the due left after the parts', () => {
    expect(plan(12_500_000, ['CARD', 50_000]).quickAmounts()).toEqual([75_000, 80_000, 100_000])
  })

  test('a card payment above the total is one payment of the amount entered', () => {
    const p = plan(12_500_000)
    expect(p.change(150_000)).toBe(25_000)
    expect(p.payments('CARD', 150_000)).toEqual([{ method: 'CARD', amount: 150_000 }])
  })

  test('a split part comes first, then the amount being entered', () => {
    const p = plan(12_500_000, ['CARD', 50_000])
    expect(p.payments('CASH', 75_000)).toEqual([
      { method: 'CARD', amount: 50_000 },
      { method: 'CASH', amount: 75_000 },
    ])
    // The list is a copy: changing it later does not touch the plan.
    p.payments('CASH', 1)[0]!.amount = 1
    expect(p.parts[0]?.amount).toBe(50_000)
  })

  test('nothing is added or sent for an amount of 0', () => {
    const p = plan(0)
    p.addPart('CASH', 0)
    expect(p.parts).toEqual([])
    expect(p.canClose(0)).toBe(true)
    expect(p.payments('CASH', 0)).toEqual([])
  })

  test('removing the only part brings the due back', () => {
    const p = plan(12_500_000, ['CARD', 50_000])
    p.removePart(0)
    expect(p.due).toBe(125_000)
  })

  test.each([
    ['', 0],
    ['0', 0],
    ['150000', 150_000],
    ['12a', 0],
  ])('the entry %j reads as %i', (entry, amount) => {
    expect(enteredAmount(entry)).toBe(amount)
  })
})

describe('a total that is no amount', () => {
  test.each([
    ['a text', '13860000 UZS'],
    ['a numeric text', '13860000'],
    ['null', null],
    ['an object', { amount: 13_860_000 }],
    ['Infinity (1e400 in JSON)', Infinity],
    ['NaN', NaN],
    ['a fraction', 1386.5],
    ['beyond exact integers', 2 ** 53],
    ['a negative total', -13_860_000],
  ])('%s: nothing due, nothing offered, the check not closable', (_name, total) => {
    const p = new PaymentPlan(total)
    expect(p.readable).toBe(false)
    expect([p.due, p.quickAmounts()]).toEqual([0, []])
    for (const x of [0, 1, 138_600, 10 ** 9])
      expect([p.canClose(x), p.canSplit(x)]).toEqual([false, false])
  })

  test('a new total that is an amount makes it closable again, and one that is not, not', () => {
    const p = new PaymentPlan(null)
    p.retotal(12_500_000)
    expect([p.readable, p.canClose(125_000)]).toEqual([true, true])
    p.retotal(-1)
    expect([p.readable, p.canClose(125_000)]).toEqual([false, false])
  })
})
