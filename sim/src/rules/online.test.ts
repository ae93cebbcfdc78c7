import { describe, expect, test } from 'vitest'
import type { LiveEvent } from 'tormo-contract'
import { createOnline, DELIVERY_FEE, onlineOrders } from './online.ts'
import { findGuest } from './guests.ts'
import { callerFor, demoPos, PINS, refusal } from './testing.ts'

const bread = { menuItemId: 'tandir-non', qty: 2, comment: '', modifiers: [] }
const body = (extra: Record<string, unknown> = {}) => ({
  mode: 'PICKUP',
  aggregatorId: '',
  customerName: 'Aziz',
  customerPhone: '998901234567',
  address: '',
  addressComment: '',
  comment: '',
  paymentMethod: 'CASH',
  items: [bread],
  ...extra,
})

function watched() {
  const pos = demoPos()
  const events: LiveEvent[] = []
  pos.onEvent((e) => events.push(e))
  return { pos, events, cashier: callerFor(pos, PINS.cashier) }
}

describe('refused external orders create nothing', () => {
  test.each<[string, Record<string, unknown>, number, RegExp]>([
    ['no items', { items: [] }, 400, /taom yo'q/],
    ['an unknown dish', { items: [{ ...bread, menuItemId: 'yoq-taom' }] }, 404, /Taom topilmadi/],
    ['a dish on the stop list', { items: [{ ...bread, menuItemId: 'norin' }] }, 409, /stop-list/],
    ['a delivery without an address', { mode: 'DELIVERY', address: '   ' }, 400, /manzil/],
    ['a pickup without a phone', { customerPhone: '' }, 400, /telefon/],
    ['an unknown aggregator', { mode: 'AGGREGATOR', aggregatorId: 'agg-yoq' }, 404, /Agregator/],
    ['an unknown mode', { mode: 'TAXI' }, 400, /mode/],
  ])('%s', (_name, extra, status, message) => {
    const { pos, events, cashier } = watched()
    const before = { orders: pos.state.online.length, seq: pos.state.seq.order }
    const refused = refusal(() => createOnline(pos, cashier, body(extra)))
    expect(refused?.status).toBe(status)
    expect(refused?.message).toMatch(message)
    expect({ orders: pos.state.online.length, seq: pos.state.seq.order }).toEqual(before)
    expect(events).toEqual([])
  })

  test('a waiter without the permission', () => {
    const { pos } = watched()
    const waiter = callerFor(pos, PINS.waiter)
    expect(refusal(() => createOnline(pos, waiter, body()))?.status).toBe(403)
    expect(refusal(() => onlineOrders(pos, waiter))?.status).toBe(403)
  })
})

describe('accepted orders lead the list and announce themselves', () => {
  test.each<[string, Record<string, unknown>, object]>([
    ['pickup', {}, { mode: 'PICKUP', paid: false, total: 2 * 5_000_00, channel: 'Kassa' }],
    [
      'delivery, with the fee',
      { mode: 'DELIVERY', address: ' Chilonzor 9 ', addressComment: '2-podyezd' },
      { mode: 'DELIVERY', address: 'Chilonzor 9 (2-podyezd)', total: 2 * 5_000_00 + DELIVERY_FEE },
    ],
    [
      'aggregator, paid there, without a customer',
      { mode: 'AGGREGATOR', aggregatorId: 'agg-olibkel', customerName: '', customerPhone: '' },
      { mode: 'AGGREGATOR', platform: 'OlibKel', paid: true, total: 2 * 5_000_00 },
    ],
  ])('%s', (_name, extra, expected) => {
    const { pos, events, cashier } = watched()
    const order = createOnline(pos, cashier, body(extra))
    expect(order).toMatchObject({ ...expected, items: [{ qty: 2, name: 'Tandir non' }] })
    expect(onlineOrders(pos, cashier).orders[0]).toBe(order)
    expect(events).toEqual([{ kind: 'online' }])
  })
})

test("a delivery is remembered as the guest's last address for the next one", () => {
  const pos = demoPos()
  const cashier = callerFor(pos, PINS.cashier)
  const phone = '998901234567'
  expect(findGuest(pos, phone)).toMatchObject({ lastAddress: expect.any(String) })
  createOnline(pos, cashier, {
    mode: 'DELIVERY',
    customerPhone: phone,
    address: 'Yunusobod 4, 12',
    addressComment: 'Domofon 12',
    paymentMethod: 'CASH',
    items: [{ menuItemId: 'kola', qty: 1, comment: '', modifiers: [] }],
  })
  expect(findGuest(pos, phone)).toMatchObject({
    lastAddress: 'Yunusobod 4, 12',
    lastAddressNote: 'Domofon 12',
  })
})
