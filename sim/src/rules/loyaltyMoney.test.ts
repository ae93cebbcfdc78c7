// The money of a check that carries loyalty or a guest, beyond the till: the table view's rows
// add up to its total, a split goes into the guest's history with the dishes paid, and a refund
// undoes both sides of the loyalty (the spent balance back, the earned bonus and cashback out).
import { describe, expect, test } from 'vitest'
import { attachGuest, tableView } from './checks.ts'
import { applyLoyalty } from './loyalty.ts'
import { pay, splitPay } from './payment.ts'
import { closedChecks, refund } from './shift.ts'
import { callerFor, demoPos, PINS } from './testing.ts'

type Pos = ReturnType<typeof demoPos>

/** z2 with Malika attached and her loyalty applied, spending `spend` minor units of Bonus. */
function loyaltyCheck(spend: number) {
  const pos = demoPos()
  const cashier = callerFor(pos, PINS.cashier)
  attachGuest(pos, 'z2', { id: 'g-malika', name: '', phone: '' })
  applyLoyalty(pos, cashier, 'z2', {
    guestId: 'vlm-1002',
    managerPin: spend > 0 ? PINS.manager : '',
    ...(spend > 0 ? { spend: [{ kind: 'Bonus', amount: spend }] } : {}),
  })
  return { pos, cashier }
}

const wallet = (pos: Pos) => ({
  ...pos.state.loyaltyGuests.find((g) => g.id === 'vlm-1002')!.available,
})
const malika = (pos: Pos) => pos.state.guests.find((g) => g.id === 'g-malika')!

describe('the table view of a loyalty check', () => {
  test.each([0, 200_000, 500_000])(
    'with %i spent, every amount has its figure and they add up',
    (spend) => {
      const { pos } = loyaltyCheck(spend)
      const v = tableView(pos, 'z2')
      expect(v.loyaltySpend).toBe(spend)
      expect(v.loyaltyDiscount).toBeGreaterThan(0)
      expect(v.discount).toBe(v.loyaltyDiscount) // no percentage discount on this check
      expect(v.subtotal! - v.discount + v.service - v.loyaltySpend!).toBe(v.total)
    },
  )
})

test('a split goes into the guest history with the dishes paid, not those left', () => {
  const pos = demoPos()
  const cashier = callerFor(pos, PINS.cashier)
  attachGuest(pos, 'z2', { id: 'g-malika', name: '', phone: '' })
  const bread = tableView(pos, 'z2').items.find((l) => l.name === 'Tandir non')!
  const estimate = bread.unitPrice / 100 + 100_000 // cash with change covers the service charge
  splitPay(pos, cashier, 'z2', {
    items: [{ id: bread.id, qty: 1 }],
    payments: [{ method: 'CASH', amount: estimate }],
  })
  expect(malika(pos).lastOrders[0]!.items).toBe('Tandir non')
})

test('a refund gives the spent balance back and takes the earned bonus and cashback out', () => {
  const { pos, cashier } = loyaltyCheck(200_000)
  const before = wallet(pos)
  const cashbackBefore = malika(pos).cashbackBalance
  const due = tableView(pos, 'z2').total / 100
  pay(pos, cashier, 'z2', { payments: [{ method: 'CASH', amount: Math.ceil(due) }] })
  const paid = wallet(pos)
  expect(paid.Bonus).toBe(before.Bonus! - 200_000)
  expect(paid.Keshbek).toBeGreaterThan(before.Keshbek!)
  expect(malika(pos).cashbackBalance).toBeGreaterThan(cashbackBefore)

  const check = closedChecks(pos).items[0]!
  refund(pos, cashier, check.id, { reason: 'Mehmon qaytardi', managerPin: PINS.manager })
  expect(wallet(pos)).toEqual(before)
  expect(malika(pos).cashbackBalance).toBe(cashbackBefore)
})
