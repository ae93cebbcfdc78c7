import { describe, expect, test } from 'vitest'
import type { PaymentMethod } from 'tormo-contract'
import type { Pos } from '../pos.ts'
import type { Caller } from './auth.ts'
import { closeShift, currentShift, expectedCash, openShift, refund, xReport } from './shift.ts'
import { callerFor, demoPos, PINS, refusal } from './testing.ts'

type Taken = Partial<Record<PaymentMethod, number>>

/** A closed check of `shiftNumber`, refunded in `refundedIn` when given (amounts in so'm). */
function addClosedCheck(pos: Pos, shiftNumber: number, taken: Taken, refundedIn?: number) {
  const all = { CASH: 0, CARD: 0, ONLINE: 0 }
  for (const [m, v] of Object.entries(taken)) all[m as PaymentMethod] = v * 100
  pos.state.closedChecks.push({
    id: pos.nextId('cc'),
    number: pos.state.closedChecks.length + 1,
    tableName: '1',
    shiftNumber,
    closedAt: pos.now(),
    closedBy: 'Test',
    taken: all,
    paid: all.CASH + all.CARD + all.ONLINE,
    ...(refundedIn ? { refundedAt: pos.now(), refundShiftNumber: refundedIn } : {}),
  })
}

describe('expected cash in the drawer', () => {
  // Shift 40 is the closed one of the demo data; the new shift is 41.
  test.each<[string, number, [number, Taken, number?][], number]>([
    ['opening cash alone', 500_000, [], 500_000],
    ['no opening cash, nothing sold', 0, [], 0],
    [
      'cash payments add up',
      100_000,
      [
        [41, { CASH: 50_000 }],
        [41, { CASH: 25_500 }],
      ],
      175_500,
    ],
    [
      'card and online takings stay out of the drawer',
      0,
      [[41, { CARD: 80_000, ONLINE: 20_000 }]],
      0,
    ],
    [
      'a mixed check counts its cash part only',
      10_000,
      [[41, { CASH: 30_000, CARD: 5_000 }]],
      40_000,
    ],
    ['a cash refund hands the cash back', 100_000, [[41, { CASH: 60_000 }, 41]], 100_000],
    ['a card refund takes no cash', 100_000, [[41, { CARD: 60_000 }, 41]], 100_000],
    [
      "a refund of last shift's check comes out of this drawer",
      100_000,
      [[40, { CASH: 30_000 }, 41]],
      70_000,
    ],
    ["last shift's takings are not counted", 100_000, [[40, { CASH: 30_000 }]], 100_000],
    [
      'refunds may leave the drawer short of its opening cash',
      0,
      [[40, { CASH: 30_000 }, 41]],
      -30_000,
    ],
  ])('%s', (_name, opening, checks, expected) => {
    const pos = demoPos({ shiftOpen: false })
    openShift(pos, callerFor(pos, PINS.cashier), { cash: opening })
    for (const [shiftNumber, taken, refundedIn] of checks) {
      addClosedCheck(pos, shiftNumber, taken, refundedIn)
    }
    const shift = pos.openShift()!
    expect(expectedCash(pos, shift)).toBe(expected * 100)
    expect(currentShift(pos).report?.expectedCash).toBe(expected * 100)
  })
})

describe('refusals leave everything as it was', () => {
  const closedOnce = () => {
    const pos = demoPos()
    closeShift(pos, callerFor(pos, PINS.cashier), { cash: 100 })
    return pos
  }

  test.each<[string, () => Pos, (pos: Pos, cashier: Caller) => unknown, number, RegExp]>([
    [
      'a second close',
      closedOnce,
      (pos, c) => closeShift(pos, c, { cash: 100 }),
      409,
      /#41 allaqachon yopilgan \(Dilnoza Karimova\)/,
    ],
    [
      'an X report after the close',
      closedOnce,
      (pos, c) => xReport(pos, c),
      409,
      /allaqachon yopilgan/,
    ],
    ['a negative counted cash', demoPos, (pos, c) => closeShift(pos, c, { cash: -1 }), 400, /cash/],
    [
      'a counted cash as text',
      demoPos,
      (pos, c) => closeShift(pos, c, { cash: '5000' }),
      400,
      /cash/,
    ],
    [
      'a fractional counted cash',
      demoPos,
      (pos, c) => closeShift(pos, c, { cash: 10.5 }),
      400,
      /cash/,
    ],
    ['no counted cash', demoPos, (pos, c) => closeShift(pos, c, {}), 400, /cash/],
    [
      'a negative opening cash',
      () => demoPos({ shiftOpen: false }),
      (pos, c) => openShift(pos, c, { cash: -500 }),
      400,
      /cash/,
    ],
    ['a second open', demoPos, (pos, c) => openShift(pos, c, { cash: 0 }), 409, /ochiq/],
    [
      'a refund of a refunded check',
      demoPos,
      (pos, c) => refund(pos, c, 'cc-97', { reason: 'Yana', managerPin: PINS.manager }),
      409,
      /allaqachon qaytarilgan/,
    ],
    [
      'a refund of an unknown check',
      demoPos,
      (pos, c) => refund(pos, c, 'cc-1', { reason: 'Yana', managerPin: PINS.manager }),
      404,
      /cc-1/,
    ],
  ])('%s', (_name, makePos, run, status, message) => {
    const pos = makePos()
    const cashier = callerFor(pos, PINS.cashier)
    const before = structuredClone(pos.state)
    expect(refusal(() => run(pos, cashier))).toMatchObject({
      status,
      message: expect.stringMatching(message),
    })
    expect(pos.state).toEqual(before)
  })
})
