import { beforeEach, describe, expect, test } from 'vitest'
import type { GuestOrder } from 'tormo-contract'
import { appState } from '../state/appState'
import {
  channelLabel,
  formatSom,
  nameAndPhone,
  orderFailed,
  orderMeta,
  tagColour,
  typeLabel,
} from './guestView'

beforeEach(() => {
  appState.lang = 'uz'
})

test.each([
  [650.5, '651'],
  [48_250.5, '48 251'],
  [0, '0'],
  [12_400, '12 400'],
  ['not a number', '0'],
])('a balance of %s so\u2019m shows as %s', (som, text) => {
  expect(formatSom(som)).toBe(text)
})

test.each([
  ['#7c3aed', '#7c3aed'],
  ['#ABC', '#ABC'],
  ['  #d4a017 ', '#d4a017'],
  ['#11223344', '#11223344'],
  ['binafsha', 'var(--accent)'],
  ['#abcd', 'var(--accent)'],
  ['', 'var(--accent)'],
  [undefined, 'var(--accent)'],
  ['red;background:url(x)', 'var(--accent)'],
])('tag colour %s gives %s', (value, colour) => {
  expect(tagColour(value, 'var(--accent)')).toBe(colour)
})

describe('guest type', () => {
  test.each([
    [{ type: 'Korporativ', signupSource: 'SITE' }, 'Korporativ'],
    [{ signupSource: 'TG_AI' }, 'Telegram AI'],
    [{ signupSource: 'FAX' }, 'FAX'],
    [{}, ''],
  ])('%o is labelled %s', (g, label) => {
    expect(typeLabel(g)).toBe(label)
  })

  test('the source is named in Russian too', () => {
    appState.lang = 'ru'
    expect(typeLabel({ signupSource: 'IOS' })).toBe('Приложение iOS')
  })
})

describe('past orders', () => {
  test.each([
    ['POS', 'AGGREGATOR', 'Kassa'],
    ['SITE', 'SITE_DELIVERY', 'Yetkazish'],
    ['SITE', 'SITE_PICKUP', 'Olib ketish'],
    ['TG', 'AGGREGATOR', 'Agregator'],
    ['QR', 'HALL', 'Zal'],
    ['', '', 'Zal'],
  ])('origin %s and channel %s are labelled %s', (origin, channel, label) => {
    expect(channelLabel({ origin, channel })).toBe(label)
  })

  const order = (o: Partial<GuestOrder>): GuestOrder => ({
    createdAt: '2026-05-01T09:05:00+05:00',
    origin: 'POS',
    channel: 'HALL',
    status: 'CLOSED',
    total: 1000,
    ...o,
  })

  test.each([
    [order({ number: 1893 }), '#1893 · 01.05 09:05 · Kassa'],
    [order({}), '01.05 09:05 · Kassa'],
    [order({ number: 7, createdAt: 'yesterday' }), '#7 · Kassa'],
  ])('the order line reads %#', (o, text) => {
    expect(orderMeta(o)).toBe(text)
  })

  test.each([
    ['CANCELLED', true],
    ['FAILED', true],
    ['CLOSED', false],
    ['DELIVERED', false],
  ])('status %s did not go through: %s', (status, failed) => {
    expect(orderFailed({ status })).toBe(failed)
  })
})

test.each([
  ['Aziz', '998901234567', 'Aziz · +998 90 123 45 67'],
  ['', '998901234567', '+998 90 123 45 67'],
  ['Aziz', '', 'Aziz'],
  ['', '', ''],
])('current guest %s / %s reads %s', (name, phone, text) => {
  expect(nameAndPhone(name, phone)).toBe(text)
})
