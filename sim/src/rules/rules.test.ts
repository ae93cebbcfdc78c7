import { describe, expect, test } from 'vitest'
import { tableAction, voidLine } from './actions.ts'
import { addItems, bill, send, tableView } from './checks.ts'
import { floorView } from './floor.ts'
import { applyLoyalty } from './loyalty.ts'
import { pay, splitPay } from './payment.ts'
import { closedChecks, closeShift, currentShift, openShift, refund } from './shift.ts'
import { callerFor, demoPos, NOW, PINS, refusal } from './testing.ts'

const item = (menuItemId: string, qty = 1, optionIds: string[] = []) => ({
  menuItemId,
  qty,
  comment: '',
  modifiers: optionIds.map((optionId) => ({ optionId, qty: 1 })),
})

/** A free table with the given items sent to the kitchen. */
function sentTable(
  pos: ReturnType<typeof demoPos>,
  tableId: string,
  items: ReturnType<typeof item>[],
) {
  const cashier = callerFor(pos, PINS.cashier)
  addItems(pos, cashier, tableId, { items })
  return send(pos, tableId)
}

describe('manager confirmation', () => {
  // z2 has a check whose lines are all sent; z9 is busy too (merge target).
  const voidable = (pos: ReturnType<typeof demoPos>) => tableView(pos, 'z2').items[0]?.id ?? ''
  const operations: [string, (pos: ReturnType<typeof demoPos>, pin: string) => void][] = [
    [
      'void',
      (pos, pin) =>
        voidLine(pos, callerFor(pos, PINS.cashier), voidable(pos), {
          reason: 'Xato',
          managerPin: pin,
        }),
    ],
    [
      'merge',
      (pos, pin) =>
        tableAction(pos, callerFor(pos, PINS.cashier), 'z2', 'merge', {
          tableId: 'z9',
          managerPin: pin,
        }),
    ],
    [
      'transfer',
      (pos, pin) =>
        tableAction(pos, callerFor(pos, PINS.cashier), 'z2', 'transfer', {
          tableId: 'z1',
          items: [{ id: voidable(pos), qty: 1 }],
          managerPin: pin,
        }),
    ],
    [
      'discount 15 %',
      (pos, pin) =>
        tableAction(pos, callerFor(pos, PINS.cashier), 'z2', 'discount', {
          percent: 15,
          managerPin: pin,
        }),
    ],
    [
      'refund',
      (pos, pin) =>
        refund(pos, callerFor(pos, PINS.cashier), 'cc-96', { reason: 'Shikoyat', managerPin: pin }),
    ],
  ]

  test.each(operations)(
    '%s asks for a manager, refuses a non-manager PIN, accepts the manager',
    (_name, run) => {
      const pos = demoPos()
      expect(refusal(() => run(pos, ''))).toMatchObject({
        status: 403,
        code: 'MANAGER_PIN_REQUIRED',
      })
      expect(refusal(() => run(pos, PINS.cashier))).toMatchObject({
        status: 403,
        code: 'MANAGER_PIN_INVALID',
      })
      expect(refusal(() => run(pos, '0000'))).toMatchObject({
        status: 403,
        code: 'MANAGER_PIN_INVALID',
      })
      expect(refusal(() => run(pos, PINS.manager))).toBeUndefined()
    },
  )

  test('a discount up to 10 %, a move and the guest count need no manager', () => {
    const pos = demoPos()
    const cashier = callerFor(pos, PINS.cashier)
    expect(
      refusal(() => tableAction(pos, cashier, 'z2', 'discount', { percent: 10, managerPin: '' })),
    ).toBeUndefined()
    expect(
      refusal(() => tableAction(pos, cashier, 'z2', 'guests', { guests: 5, managerPin: '' })),
    ).toBeUndefined()
    expect(
      refusal(() => tableAction(pos, cashier, 'z2', 'move', { tableId: 'z1', managerPin: '' })),
    ).toBeUndefined()
    expect(tableView(pos, 'z1').check).toMatchObject({ discountPct: 10, guests: 5 })
    expect(tableView(pos, 'z2').check).toBeNull()
  })

  test("a merge keeps the other waiter's sends as rounds of their own", () => {
    const pos = demoPos()
    const own = tableView(pos, 'z2').items // one send, by the waiter
    const other = tableView(pos, 'z9').items // two sends, by the cashier
    tableAction(pos, callerFor(pos, PINS.cashier), 'z2', 'merge', {
      tableId: 'z9',
      managerPin: PINS.manager,
    })
    const authors = new Map<number, Set<string>>()
    for (const l of tableView(pos, 'z2').items) {
      authors.set(l.round, (authors.get(l.round) ?? new Set()).add(l.addedByName))
    }
    expect(Object.fromEntries([...authors].map(([r, a]) => [r, [...a]]))).toEqual({
      1: [own[0]!.addedByName],
      2: [other[0]!.addedByName],
      3: [other.find((l) => l.round === 2)!.addedByName],
    })
    expect(tableView(pos, 'z2').items).toHaveLength(own.length + other.length)
    // The next send follows all of them.
    addItems(pos, callerFor(pos, PINS.cashier), 'z2', {
      items: [{ menuItemId: 'kola', qty: 1, comment: '', modifiers: [] }],
    })
    expect(send(pos, 'z2').items.at(-1)?.round).toBe(4)
  })

  test("a void is recorded as the approving manager's", () => {
    const pos = demoPos()
    const line = tableView(pos, 'z2').items.find((l) => l.round > 0 && !l.voidedAt)!
    voidLine(pos, callerFor(pos, PINS.cashier), line.id, {
      reason: 'Sifat',
      managerPin: PINS.manager,
    })
    const voided = tableView(pos, 'z2').items.find((l) => l.id === line.id)
    expect(voided).toMatchObject({ voidReason: 'Sifat', voidedBy: 'Bahodir Umarov' })
  })

  test('a refused operation changes nothing', () => {
    const pos = demoPos()
    const before = JSON.stringify(tableView(pos, 'z2'))
    refusal(() =>
      tableAction(pos, callerFor(pos, PINS.cashier), 'z2', 'merge', {
        tableId: 'z9',
        managerPin: '1111',
      }),
    )
    expect(JSON.stringify(tableView(pos, 'z2'))).toBe(before)
  })
})

describe('permissions and preconditions of payment', () => {
  test('a waiter may not take payment or manage the shift', () => {
    const pos = demoPos()
    const waiter = callerFor(pos, PINS.waiter)
    expect(
      refusal(() => pay(pos, waiter, 'z2', { payments: [{ method: 'CASH', amount: 999_999 }] })),
    ).toMatchObject({
      status: 403,
      code: 'PERMISSION_DENIED',
    })
    expect(refusal(() => openShift(pos, waiter, { cash: 0 }))).toMatchObject({ status: 403 })
  })

  test('paying needs an open shift and no unsent lines', () => {
    const pos = demoPos({ shiftOpen: false })
    const cashier = callerFor(pos, PINS.cashier)
    const payments = [{ method: 'CASH', amount: 999_999 }]
    expect(refusal(() => pay(pos, cashier, 'z2', { payments }))).toMatchObject({
      status: 409,
      code: 'SHIFT_CLOSED',
    })
    openShift(pos, cashier, { cash: 100_000 })
    expect(refusal(() => pay(pos, cashier, 'a6', { payments }))).toMatchObject({
      status: 409,
      code: 'UNSENT_LINES',
    })
    expect(pay(pos, cashier, 'z2', { payments }).change).toBeGreaterThan(0)
  })

  test.each([
    ['no payments list', {}],
    ['an unknown method', { payments: [{ method: 'CHEQUE', amount: 10 }] }],
    ['a fractional amount', { payments: [{ method: 'CASH', amount: 10.5 }] }],
    ['an amount as text', { payments: [{ method: 'CASH', amount: '100' }] }],
  ])('refuses %s with a message', (_name, body) => {
    const pos = demoPos()
    expect(refusal(() => pay(pos, callerFor(pos, PINS.cashier), 'z2', body))).toMatchObject({
      status: 400,
      message: expect.any(String),
    })
  })
})

describe('shift figures', () => {
  test('payments, voids and refunds of a shift add up in its report', () => {
    const pos = demoPos({ shiftOpen: false })
    const cashier = callerFor(pos, PINS.cashier)
    openShift(pos, cashier, { cash: 200_000 })
    // z1 (10 % service): osh 45,000 → 49,500; z3: two somsa 24,000 → 26,400.
    sentTable(pos, 'z1', [item('osh-toy', 1, ['osh-porsiya-oddiy']), item('kola')])
    const kola = tableView(pos, 'z1').items[1]?.id ?? ''
    voidLine(pos, cashier, kola, { reason: 'Xato', managerPin: PINS.manager })
    expect(tableView(pos, 'z1').total).toBe(4_950_000)
    expect(pay(pos, cashier, 'z1', { payments: [{ method: 'CASH', amount: 50_000 }] })).toEqual({
      change: 50_000,
    })
    sentTable(pos, 'z3', [item('tandir-somsa', 2)])
    pay(pos, cashier, 'z3', {
      payments: [
        { method: 'CARD', amount: 20_000 },
        { method: 'ONLINE', amount: 6_400 },
      ],
    })
    const z1Check = closedChecks(pos).items.find((c) => c.table === '1')
    refund(pos, cashier, z1Check?.id ?? '', { reason: 'Shikoyat', managerPin: PINS.manager })

    const report = currentShift(pos).report
    expect(report?.stats).toEqual({
      checks: 2,
      byMethod: { CASH: 4_950_000, CARD: 2_000_000, ONLINE: 640_000 },
      revenue: 7_590_000,
      voids: 1,
      voidSum: 1_200_000,
      refunds: 1,
      refundSum: 4_950_000,
    })
    // The refund handed the cash back.
    expect(report?.expectedCash).toBe(20_000_000)
    expect(closedChecks(pos).items[1]).toMatchObject({ table: '1', refundedAt: expect.any(String) })
    expect(
      refusal(() =>
        refund(pos, cashier, z1Check?.id ?? '', { reason: 'x', managerPin: PINS.manager }),
      ),
    ).toMatchObject({
      status: 409,
    })

    const closed = closeShift(pos, cashier, { cash: 200_000 }).report
    expect(closed?.shift.closedAt).toBeTruthy()
    expect(currentShift(pos).report).toBeNull()
  })
})

describe('split payment', () => {
  test("pays for chosen portions with the check's discount and service and keeps the rest", () => {
    const pos = demoPos()
    const cashier = callerFor(pos, PINS.cashier)
    // VIP hall: 15 % service; kompot 20,000 × 3, medovik 28,000.
    sentTable(pos, 'v1', [item('kompot', 3), item('medovik')])
    tableAction(pos, cashier, 'v1', 'discount', { percent: 10, managerPin: '' })
    const [kompot, medovik] = tableView(pos, 'v1').items
    // Two kompots: 40,000 − 4,000 + 5,400 = 41,400 so'm.
    const result = splitPay(pos, cashier, 'v1', {
      items: [{ id: kompot?.id, qty: 2 }],
      payments: [{ method: 'CASH', amount: 41_400 }],
    })
    expect(result).toEqual({ change: 0 })
    const rest = tableView(pos, 'v1')
    expect(rest.items.map((l) => [l.id, l.qty])).toEqual([
      [kompot?.id, 1],
      [medovik?.id, 1],
    ])
    // 48,000 − 4,800 + 6,480
    expect(rest.total).toBe(4_968_000)
    expect(closedChecks(pos).items[0]).toMatchObject({ table: 'V1', paid: 4_140_000 })
  })

  test.each([
    ['more portions than the line has', (k: string) => [{ id: k, qty: 4 }]],
    ['a line of another check', () => [{ id: 'l-1010', qty: 1 }]],
    [
      'the same line twice',
      (k: string) => [
        { id: k, qty: 1 },
        { id: k, qty: 1 },
      ],
    ],
    ['nothing', () => []],
  ])('refuses %s', (_name, items) => {
    const pos = demoPos()
    const cashier = callerFor(pos, PINS.cashier)
    sentTable(pos, 'v1', [item('kompot', 3)])
    const kompot = tableView(pos, 'v1').items[0]?.id ?? ''
    const before = JSON.stringify(tableView(pos, 'v1'))
    const r = refusal(() =>
      splitPay(pos, cashier, 'v1', {
        items: items(kompot),
        payments: [{ method: 'CASH', amount: 500_000 }],
      }),
    )
    expect(r?.status).toBe(400)
    expect(JSON.stringify(tableView(pos, 'v1'))).toBe(before)
  })

  test('an underpaid split leaves the check as it was', () => {
    const pos = demoPos()
    const cashier = callerFor(pos, PINS.cashier)
    sentTable(pos, 'v1', [item('kompot', 3)])
    const kompot = tableView(pos, 'v1').items[0]?.id ?? ''
    expect(
      refusal(() =>
        splitPay(pos, cashier, 'v1', {
          items: [{ id: kompot, qty: 1 }],
          payments: [{ method: 'CASH', amount: 1_000 }],
        }),
      ),
    ).toMatchObject({ status: 400, code: 'PAYMENT_REFUSED' })
    expect(tableView(pos, 'v1').items[0]?.qty).toBe(3)
  })
})

describe('order lines', () => {
  test('the unit price includes the picked options; each request is a line of its own', () => {
    const pos = demoPos()
    const cashier = callerFor(pos, PINS.cashier)
    addItems(pos, cashier, 'z1', {
      items: [item('osh-toy', 2, ['osh-porsiya-katta', 'osh-bedana'])],
    })
    const view = addItems(pos, cashier, 'z1', {
      items: [item('osh-toy', 2, ['osh-porsiya-katta', 'osh-bedana'])],
    })
    expect(view.items).toHaveLength(2)
    expect(view.items[0]).toMatchObject({
      qty: 2,
      unitPrice: (45_000 + 15_000 + 6_000) * 100,
      round: 0,
      modifiers: [
        { name: 'Katta', quantity: 1 },
        { name: 'Bedana tuxum', quantity: 1 },
      ],
    })
    expect(view.check?.number).toBeGreaterThan(100)
  })

  test.each([
    ['a required group left empty', item('osh-toy'), 400],
    [
      'two choices in a single-choice group',
      item('osh-toy', 1, ['osh-porsiya-oddiy', 'osh-porsiya-katta']),
      400,
    ],
    [
      'fewer than the group minimum',
      item('kabob-assorti', 1, ['assorti-qoy', 'garnir-piyoz']),
      400,
    ],
    [
      'more than the group maximum',
      item('osh-toy', 1, [
        'osh-porsiya-oddiy',
        'osh-bedana',
        'osh-gosht',
        'osh-mayiz',
        'osh-nohat',
      ]),
      400,
    ],
    ['a stopped option', item('osh-toy', 1, ['osh-porsiya-oddiy', 'osh-qazi']), 409],
    ['an option of another item', item('lagmon', 1, ['osh-bedana']), 400],
    ['a stopped item', item('norin'), 409],
    ['an unavailable item', item('hasip'), 409],
    ['an unknown item', item('pitsa'), 404],
    ['a quantity of 100', item('kola', 100), 400],
  ])('refuses %s', (_name, request, status) => {
    const pos = demoPos()
    expect(
      refusal(() => addItems(pos, callerFor(pos, PINS.cashier), 'z1', { items: [request] }))
        ?.status,
    ).toBe(status)
    expect(tableView(pos, 'z1').check).toBeNull()
  })
})

describe('loyalty', () => {
  test('a change after applying makes the check stale and blocks payment until applied again', () => {
    const pos = demoPos()
    const cashier = callerFor(pos, PINS.cashier)
    sentTable(pos, 'z1', [item('dimlama', 2)])
    const applied = applyLoyalty(pos, cashier, 'z1', { guestId: 'vlm-1001', managerPin: '' })
    // Gold tier: 5 % of 88,000.
    expect(applied.result?.discountTotal).toBe(440_000)
    expect(tableView(pos, 'z1')).toMatchObject({ loyaltyStale: false, discount: 440_000 })
    sentTable(pos, 'z1', [item('kola')])
    expect(tableView(pos, 'z1').loyaltyStale).toBe(true)
    const payments = [{ method: 'CASH', amount: 200_000 }]
    expect(refusal(() => pay(pos, cashier, 'z1', { payments }))).toMatchObject({
      status: 409,
      code: 'LOYALTY_STALE',
    })
    applyLoyalty(pos, cashier, 'z1', { guestId: 'vlm-1001', managerPin: '' })
    expect(refusal(() => pay(pos, cashier, 'z1', { payments }))).toBeUndefined()
  })

  test('spending a balance needs a manager PIN and no more than the balance', () => {
    const pos = demoPos()
    const cashier = callerFor(pos, PINS.cashier)
    sentTable(pos, 'z1', [item('kabob-assorti', 1, ['assorti-qoy', 'assorti-mol', 'garnir-piyoz'])])
    const spend = (amount: number, managerPin: string) => () =>
      applyLoyalty(pos, cashier, 'z1', {
        guestId: 'vlm-1002',
        managerPin,
        spend: [{ kind: 'Bonus', amount }],
      })
    expect(refusal(spend(500_001, PINS.manager))).toMatchObject({
      status: 400,
      code: 'SPEND_TOO_MUCH',
    })
    expect(refusal(spend(500_000, ''))).toMatchObject({ status: 403 })
    const r = spend(500_000, PINS.manager)()
    expect(r).toMatchObject({
      available: true,
      result: { spendTotal: 500_000 },
      giftsMissing: [{ name: expect.any(String) }],
    })
  })
})

describe('bill', () => {
  test('a printed bill shows on the floor until the check changes', () => {
    const pos = demoPos()
    const billAt = () => floorView(pos).tables?.find((t) => t.id === 'z2')?.billAt
    expect(billAt()).toBe('')
    bill(pos, 'z2')
    expect(billAt()).toBe(NOW.toISOString())
    tableAction(pos, callerFor(pos, PINS.cashier), 'z2', 'guests', { guests: 7, managerPin: '' })
    expect(billAt()).toBe(NOW.toISOString())
    sentTable(pos, 'z2', [item('kola')])
    expect(billAt()).toBe('')
  })

  test('is refused while lines are unsent', () => {
    const pos = demoPos()
    expect(refusal(() => bill(pos, 'a6'))).toMatchObject({ status: 409, code: 'UNSENT_LINES' })
  })

  test('the answer says whether the bill printed or waits in the queue as failed', () => {
    const pos = demoPos()
    const printed = bill(pos, 'z2')
    expect(printed.print).toMatchObject({ status: 'PRINTED' })
    pos.state.printerFailing = true
    const failed = bill(pos, 'z2')
    expect(failed.print).toEqual({ jobId: expect.any(String), status: 'FAILED' })
    expect(pos.state.printJobs.find((j) => j.id === failed.print?.jobId)?.status).toBe('failed')
  })
})
