// What the POS server refuses when a check is paid: every refusal is a 4xx with a message for
// the cashier, and the check, the closed checks and the shift stay exactly as they were.
import { describe, expect, test } from 'vitest'
import { addItems, send, tableView } from './checks.ts'
import { pay, splitPay } from './payment.ts'
import { closedChecks, currentShift } from './shift.ts'
import { callerFor, demoPos, PINS, refusal } from './testing.ts'

type Pos = ReturnType<typeof demoPos>

const snapshot = (pos: Pos, tableId: string) =>
  JSON.stringify([tableView(pos, tableId), closedChecks(pos), currentShift(pos)])

/** Expects `run` to be refused with `status` and to leave the table and the till untouched. */
function expectRefused(pos: Pos, tableId: string, status: number, run: () => unknown) {
  const before = snapshot(pos, tableId)
  const r = refusal(run)
  expect(r).toMatchObject({ status, message: expect.stringMatching(/\S/) })
  expect(snapshot(pos, tableId)).toBe(before)
}

describe('paying a whole check', () => {
  // z2: an open check, every line sent; its total in whole so'm is `due`.
  const setUp = () => {
    const pos = demoPos()
    const due = tableView(pos, 'z2').total / 100
    return { pos, cashier: callerFor(pos, PINS.cashier), due }
  }

  test.each([
    ['by card above the total', (due: number) => [{ method: 'CARD', amount: due + 1 }]],
    ['online above the total', (due: number) => [{ method: 'ONLINE', amount: due + 10_000 }]],
    [
      'card and online together above the total',
      (due: number) => [
        { method: 'CARD', amount: due },
        { method: 'ONLINE', amount: 1 },
      ],
    ],
    ["short by one so'm", (due: number) => [{ method: 'CASH', amount: due - 1 }]],
    ['with no payments', () => []],
    [
      'with a zero amount',
      (due: number) => [
        { method: 'CASH', amount: 0 },
        { method: 'CASH', amount: due },
      ],
    ],
  ])('refuses a payment %s', (_name, payments) => {
    const { pos, cashier, due } = setUp()
    expectRefused(pos, 'z2', 400, () => pay(pos, cashier, 'z2', { payments: payments(due) }))
  })

  test('change is given for cash only: card up to the total plus cash above it goes through', () => {
    const { pos, cashier, due } = setUp()
    const payments = [
      { method: 'CARD', amount: due - 1_000 },
      { method: 'CASH', amount: 5_000 },
    ]
    expect(pay(pos, cashier, 'z2', { payments })).toEqual({ change: 400_000 })
  })

  test('a check already paid cannot be paid again, nor a free table', () => {
    const { pos, cashier, due } = setUp()
    const payments = [{ method: 'CASH', amount: due }]
    pay(pos, cashier, 'z2', { payments })
    expectRefused(pos, 'z2', 409, () => pay(pos, cashier, 'z2', { payments }))
    expectRefused(pos, 'z1', 409, () => pay(pos, cashier, 'z1', { payments }))
    expect(closedChecks(pos).items.filter((c) => c.table === '2')).toHaveLength(1)
  })
})

describe('paying lines split off', () => {
  // v1 (VIP, 15 % service): kompot 20,000 × 3 and medovik 28,000 sent, a kola unsent.
  const setUp = () => {
    const pos = demoPos()
    const cashier = callerFor(pos, PINS.cashier)
    const item = (menuItemId: string, qty: number) => ({
      menuItemId,
      qty,
      comment: '',
      modifiers: [],
    })
    addItems(pos, cashier, 'v1', { items: [item('kompot', 3), item('medovik', 1)] })
    send(pos, 'v1')
    const [kompot, medovik] = tableView(pos, 'v1').items
    return { pos, cashier, kompot: kompot!.id, medovik: medovik!.id }
  }
  const cash = [{ method: 'CASH', amount: 500_000 }]

  test.each([
    ['more portions than the line has', (k: string) => [{ id: k, qty: 4 }], cash, 400],
    ['no portions of a line', (k: string) => [{ id: k, qty: 0 }], cash, 400],
    ['an unknown line', () => [{ id: 'l-nowhere', qty: 1 }], cash, 400],
    [
      'a card payment above the split total',
      (k: string) => [{ id: k, qty: 1 }],
      [{ method: 'CARD', amount: 23_001 }],
      400,
    ],
  ])('refuses %s', (_name, items, payments, status) => {
    const { pos, cashier, kompot } = setUp()
    expectRefused(pos, 'v1', status, () =>
      splitPay(pos, cashier, 'v1', { items: items(kompot), payments }),
    )
  })

  test('a line added but not sent blocks the split until it goes to the kitchen', () => {
    const { pos, cashier, kompot } = setUp()
    addItems(pos, cashier, 'v1', {
      items: [{ menuItemId: 'kola', qty: 1, comment: '', modifiers: [] }],
    })
    expectRefused(pos, 'v1', 409, () =>
      splitPay(pos, cashier, 'v1', { items: [{ id: kompot, qty: 1 }], payments: cash }),
    )
  })

  test('a card payment of exactly the split total goes through', () => {
    const { pos, cashier, kompot } = setUp()
    // 20,000 + 15 % service
    const r = splitPay(pos, cashier, 'v1', {
      items: [{ id: kompot, qty: 1 }],
      payments: [{ method: 'CARD', amount: 23_000 }],
    })
    expect(r).toEqual({ change: 0 })
    expect(tableView(pos, 'v1').items[0]?.qty).toBe(2)
  })
})
