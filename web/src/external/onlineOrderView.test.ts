import { expect, test } from 'vitest'
import type { OnlineOrder } from 'tormo-contract'
import { cardLines, customerOf, isPickup, sourceOf } from './onlineOrderView'

const order = (extra: Partial<OnlineOrder>): OnlineOrder => ({
  id: 'o',
  mode: 'DELIVERY',
  createdAt: '2026-05-01T12:00:00Z',
  paid: false,
  total: 0,
  ...extra,
})

test.each([
  ['PICKUP', true],
  ['pickup', true],
  ['DELIVERY', false],
  ['AGGREGATOR', false],
  [undefined, false],
])('mode %s is pickup: %s', (mode, pickup) => {
  expect(isPickup(order({ mode: mode as string }))).toBe(pickup)
})

test.each<[Partial<OnlineOrder>, string, string]>([
  [
    { customerName: 'Aziz', customerPhone: '998901234567', platform: 'Sayt', channel: 'Tg' },
    'Aziz · 998901234567',
    'Sayt',
  ],
  [
    { customerPhone: '998901234567', platform: '', channel: 'Telegram', source: 'x' },
    '998901234567',
    'Telegram',
  ],
  [{ source: 'iOS ilova' }, '', 'iOS ilova'],
  [{}, '', ''],
])('customer and source of %o', (extra, customer, source) => {
  expect(customerOf(order(extra))).toBe(customer)
  expect(sourceOf(order(extra))).toBe(source)
})

test.each([
  [0, 0, 0],
  [6, 6, 0],
  [9, 6, 3],
])('%d lines show %d and %d more', (n, shown, more) => {
  const items = Array.from({ length: n }, (_, i) => ({ qty: 1, name: `d${i}` }))
  const lines = cardLines(order({ items }))
  expect([lines.shown.length, lines.more]).toEqual([shown, more])
})
