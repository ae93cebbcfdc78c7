import { describe, expect, test } from 'vitest'
import type { Guest } from 'tormo-contract'
import { appState } from '../state/appState'
import type { OrderLine } from './orderLines'
import {
  addressLabel,
  blocker,
  customerLabel,
  orderRequest,
  type ExternalOrderInput,
} from './orderRules'

const line: OrderLine = {
  request: { menuItemId: 'osh', qty: 2, comment: '', modifiers: [{ optionId: 'big', qty: 1 }] },
  name: 'Osh',
  modText: 'Katta',
  unitPrice: 60_000_00,
}
const aziz: Guest = { id: 'g1', name: 'Aziz', phone: '998901234567', cashbackBalance: 0 }

/** A form with everything typed, in every mode's fields at once. */
const filled = (extra: Partial<ExternalOrderInput> = {}): ExternalOrderInput => ({
  mode: 'PICKUP',
  lines: [line],
  aggregatorId: 'agg-1',
  customer: aziz,
  address: '  Chilonzor 9, 3-uy ',
  note: ' 2-podyezd ',
  comment: '  tezroq ',
  card: false,
  ...extra,
})

describe('what is missing before sending', () => {
  test.each<[string, Partial<ExternalOrderInput>, string | null]>([
    ['pickup with a customer', {}, null],
    ['no lines', { lines: [] }, 'extNeedItems'],
    ['pickup without a customer', { customer: null }, 'extNeedGuest'],
    ['a customer without a phone', { customer: { ...aziz, phone: '' } }, 'extNeedGuest'],
    ['delivery with customer and address', { mode: 'DELIVERY' }, null],
    ['delivery without a customer', { mode: 'DELIVERY', customer: null }, 'extNeedGuest'],
    [
      'delivery with a blank address but a note',
      { mode: 'DELIVERY', address: '   ' },
      'extNeedAddress',
    ],
    ['aggregator without a customer', { mode: 'AGGREGATOR', customer: null }, null],
    ['aggregator with none chosen', { mode: 'AGGREGATOR', aggregatorId: '' }, 'extNeedAggregator'],
    ['aggregator without lines', { mode: 'AGGREGATOR', lines: [] }, 'extNeedItems'],
  ])('%s', (_name, extra, expected) => {
    expect(blocker(filled(extra))).toBe(expected)
  })
})

describe('what is sent: only the fields of the mode in force', () => {
  const common = {
    customerName: 'Aziz',
    customerPhone: '998901234567',
    comment: 'tezroq',
    items: [line.request],
  }
  test.each<[string, Partial<ExternalOrderInput>, object]>([
    [
      'pickup',
      {},
      {
        ...common,
        mode: 'PICKUP',
        aggregatorId: '',
        address: '',
        addressComment: '',
        paymentMethod: 'CASH',
      },
    ],
    [
      'delivery by card',
      { mode: 'DELIVERY', card: true },
      {
        ...common,
        mode: 'DELIVERY',
        aggregatorId: '',
        address: 'Chilonzor 9, 3-uy',
        addressComment: '2-podyezd',
        paymentMethod: 'CARD',
      },
    ],
    [
      'aggregator without a customer',
      { mode: 'AGGREGATOR', customer: null },
      {
        ...common,
        customerName: '',
        customerPhone: '',
        mode: 'AGGREGATOR',
        aggregatorId: 'agg-1',
        address: '',
        addressComment: '',
        paymentMethod: 'CASH',
      },
    ],
  ])('%s', (_name, extra, expected) => {
    expect(orderRequest(filled(extra))).toStrictEqual(expected)
  })
})

test('labels leave out what is empty', () => {
  appState.lang = 'uz'
  expect(customerLabel(aziz)).toBe('Aziz · +998 90 123 45 67')
  expect(customerLabel({ ...aziz, name: '' })).toBe('+998 90 123 45 67')
  expect(customerLabel(null)).toBe('')
  expect(addressLabel(' Chilonzor ', '  ')).toBe('Chilonzor')
  expect(addressLabel('Chilonzor', 'domofon 12')).toBe('Chilonzor · domofon 12')
})
