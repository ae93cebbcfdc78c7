// Refusals of the guest and loyalty endpoints: each answers 4xx with a message and leaves the
// guests, the loyalty link, the balances and the checks exactly as they were.
import { describe, expect, test } from 'vitest'
import { addItems, attachGuest, send, tableView } from './checks.ts'
import { createGuest, findGuest } from './guests.ts'
import { applyLoyalty, connectLoyalty, loyaltyGuest, removeLoyalty } from './loyalty.ts'
import { callerFor, demoPos, PINS, refusal } from './testing.ts'

type Pos = ReturnType<typeof demoPos>

/** Everything a refused call must not touch. */
const snapshot = (pos: Pos) =>
  JSON.stringify({
    guests: pos.state.guests,
    loyaltyGuests: pos.state.loyaltyGuests,
    loyalty: pos.state.loyalty,
    checks: [...pos.state.checks.values()],
  })

/** Table z1 with a sent check of two dishes. */
function sentCheck(pos: Pos): void {
  const cashier = callerFor(pos, PINS.cashier)
  const items = [{ menuItemId: 'dimlama', qty: 2, comment: '', modifiers: [] }]
  addItems(pos, cashier, 'z1', { items })
  send(pos, 'z1')
}

const unlinked = (pos: Pos) => {
  pos.state.loyalty.connected = false
}
const down = (pos: Pos) => {
  pos.state.loyalty.reachable = false
}
const nothing = () => {}

const spendOf = (amount: number, managerPin = PINS.manager) => ({
  guestId: 'vlm-1002',
  managerPin,
  spend: [{ kind: 'Bonus', amount }],
})
const apply = (body: unknown) => (pos: Pos) =>
  applyLoyalty(pos, callerFor(pos, PINS.cashier), 'z1', body)

// [what, staging before the call, the call, status]
const refusals: [string, (pos: Pos) => void, (pos: Pos) => unknown, number][] = [
  ['a phone with eleven digits', nothing, (pos) => findGuest(pos, '99890123456'), 400],
  ['a phone with a plus and spaces', nothing, (pos) => findGuest(pos, '+998 90 123 45 67'), 400],
  ['a phone without the country code', nothing, (pos) => loyaltyGuest(pos, '901234567'), 400],
  [
    'a new guest with a phone in the wrong shape',
    nothing,
    (pos) => createGuest(pos, { phone: '90123456', name: 'Ali' }),
    400,
  ],
  [
    'a new guest named with spaces only',
    nothing,
    (pos) => createGuest(pos, { phone: '998901112233', name: '   ' }),
    400,
  ],
  [
    'a new guest with a 61-character name',
    nothing,
    (pos) => createGuest(pos, { phone: '998901112233', name: 'A'.repeat(61) }),
    400,
  ],
  [
    'a second guest with a known number',
    nothing,
    (pos) => createGuest(pos, { phone: '998901234567', name: 'Boshqa' }),
    409,
  ],
  [
    'a wrong link code',
    unlinked,
    (pos) => connectLoyalty(pos, { port: 8300, code: '000000', managerPin: '' }),
    400,
  ],
  [
    'a link on a port where nothing answers',
    unlinked,
    (pos) => connectLoyalty(pos, { port: 8301, code: '482916', managerPin: '' }),
    503,
  ],
  ['spending more than the balance', nothing, apply(spendOf(500_001)), 400],
  ['spending without a manager', nothing, apply(spendOf(100, '')), 403],
  ['spending with a wrong manager PIN', nothing, apply(spendOf(100, '1111')), 403],
  ['applying while the service is down', down, apply(spendOf(100)), 503],
]

test.each(refusals)('%s is refused and changes nothing', (_name, stage, call, status) => {
  const pos = demoPos()
  sentCheck(pos)
  stage(pos)
  const before = snapshot(pos)
  const r = refusal(() => call(pos))
  expect(r).toMatchObject({ status, message: expect.stringMatching(/\S/) })
  expect(snapshot(pos)).toBe(before)
})

describe('applying and removing', () => {
  test('applying twice applies once; removing twice is harmless', () => {
    const pos = demoPos()
    const cashier = callerFor(pos, PINS.cashier)
    sentCheck(pos)
    const full = tableView(pos, 'z1').total
    applyLoyalty(pos, cashier, 'z1', { guestId: 'vlm-1001', managerPin: '' })
    const once = tableView(pos, 'z1')
    expect(once.total).toBeLessThan(full)
    applyLoyalty(pos, cashier, 'z1', { guestId: 'vlm-1001', managerPin: '' })
    const twice = tableView(pos, 'z1')
    expect([twice.total, twice.discount]).toEqual([once.total, once.discount])

    removeLoyalty(pos, cashier, 'z1')
    const removed = tableView(pos, 'z1')
    expect(removed.total).toBe(full)
    expect(removed.check?.loyaltyRef).toBe('')
    expect(refusal(() => removeLoyalty(pos, cashier, 'z1'))).toBeUndefined()
    expect(tableView(pos, 'z1')).toEqual(removed)
  })

  test('a right code links the service on its port', () => {
    const pos = demoPos()
    unlinked(pos)
    connectLoyalty(pos, { port: 8300, code: ' 482916 ', managerPin: '' })
    expect(pos.state.loyalty.connected).toBe(true)
  })
})

test('a new guest is found by its number and can be attached, then detached', () => {
  const pos = demoPos()
  sentCheck(pos)
  const guest = createGuest(pos, { phone: '998901112233', name: '  Ali Valiyev ' })
  expect(guest).toMatchObject({ name: 'Ali Valiyev', cashbackBalance: 0, orders: 0 })
  expect(findGuest(pos, '998901112233').id).toBe(guest.id)
  attachGuest(pos, 'z1', { id: guest.id, name: guest.name, phone: guest.phone })
  expect(tableView(pos, 'z1').check).toMatchObject({ guestId: guest.id, guestName: 'Ali Valiyev' })
  attachGuest(pos, 'z1', { id: '', name: '', phone: '' })
  expect(tableView(pos, 'z1').check).toMatchObject({ guestId: '', guestName: '', guestPhone: '' })
})
