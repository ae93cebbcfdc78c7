import { beforeEach, describe, expect, test } from 'vitest'
import type { LoyaltyGuest } from 'tormo-contract'
import { appState } from '../state/appState'
import {
  applyRequest,
  balancesOf,
  canApply,
  loyaltyGuestName,
  resultRows,
  spendMinor,
  wholeBalanceText,
  spendState,
} from './loyaltyLogic'

beforeEach(() => {
  appState.lang = 'uz'
})

const malika: LoyaltyGuest = {
  id: 'vlm-1002',
  firstName: 'Malika',
  lastName: 'Yusupova',
  available: { Keshbek: 1_240_000, "Sovg'a": 0, Bonus: 500_000 },
}

test.each([
  [{ id: '1', firstName: 'Malika', lastName: 'Yusupova' }, 'Malika Yusupova'],
  [{ id: '1', firstName: 'Sardor', lastName: '' }, 'Sardor'],
  [{ id: '1' }, '—'],
  [{ id: '1', firstName: ' ', lastName: '' }, '—'],
])('guest %o is called %s', (g, name) => {
  expect(loyaltyGuestName(g)).toBe(name)
})

test('only balances above 0 count, in the order given', () => {
  expect(balancesOf(malika)).toEqual([
    { kind: 'Keshbek', amount: 1_240_000 },
    { kind: 'Bonus', amount: 500_000 },
  ])
  expect(balancesOf({ id: 's', available: { Keshbek: 0 } })).toEqual([])
  expect(balancesOf({ id: 'n' })).toEqual([])
  expect(balancesOf(null)).toEqual([])
})

test.each([
  ['12.5', 1250],
  ['12', 1200],
  ['0.01', 1],
  ['1.005', 101],
  ['1.004', 100],
  ['.5', 50],
  ['12.', 1200],
  ['12.5abc', 1250],
  ['12,5', 1200],
  ['  7', 700],
  ['', 0],
  ['abc', 0],
  ['-5', 0],
  ['1e3', 100],
  ['.', 0],
])('a spend text of %j is %i minor units', (text, minor) => {
  expect(spendMinor(text)).toBe(minor)
})

describe('spending', () => {
  test.each([
    ['12400', false], // all of it
    ['12400.01', true], // one hundredth more
    ['', false],
  ])('a spend of %j of a 12 400 balance is too much: %s', (text, tooMuch) => {
    expect(spendState(malika, text)).toMatchObject({ kind: 'Keshbek', tooMuch })
  })

  test('only the first balance can be spent from', () => {
    expect(spendState(malika, '5000.5')).toEqual({
      kind: 'Keshbek',
      amount: 500_050,
      tooMuch: false,
    })
  })

  test('any spend is too much for a guest without a balance', () => {
    expect(spendState({ id: 's', available: { Keshbek: 0 } }, '1')).toEqual({
      kind: '',
      amount: 100,
      tooMuch: true,
    })
  })

  test.each([
    ['', '', false, true],
    ['', '', true, false],
    ['100', '', false, false], // a spend waits for the manager's PIN
    ['100', '9999', false, true],
    ['99999', '9999', false, false], // more than the balance
  ])('spend %j with PIN %j, busy %s: can apply %s', (text, pin, busy, ok) => {
    expect(canApply(spendState(malika, text), pin, busy)).toBe(ok)
  })
})

describe('the apply request', () => {
  test('carries a spend entry only for an amount above 0', () => {
    expect(applyRequest(malika, spendState(malika, '12.5'), '9999')).toEqual({
      guestId: 'vlm-1002',
      managerPin: '9999',
      spend: [{ kind: 'Keshbek', amount: 1250 }],
    })
    expect(applyRequest(malika, spendState(malika, ''), '')).toEqual({
      guestId: 'vlm-1002',
      managerPin: '',
    })
  })

  test('needs no guest', () => {
    expect(applyRequest(null, spendState(null, ''), '')).toEqual({ guestId: '', managerPin: '' })
  })
})

test('result rows show what was taken off and what will be earned', () => {
  expect(
    resultRows({
      discountTotal: 440_000,
      spendTotal: 500_000,
      earn: [{ wallet: 'Keshbek', amount: 12_345 }],
    }),
  ).toEqual([
    { key: 'discount', label: 'Chegirma', value: '\u22124 400' },
    { key: 'spend', label: 'Balansdan', value: '\u22125 000' },
    { key: 'earn-0', label: "Yig'iladi (Keshbek)", value: '+123', earn: true },
  ])
  expect(resultRows({ discountTotal: 0, spendTotal: 0 })).toEqual([])
})

test('two earn rows of one wallet keep keys of their own', () => {
  const rows = resultRows({
    discountTotal: 100,
    spendTotal: 100,
    earn: [
      { wallet: 'Keshbek', amount: 100 },
      { wallet: 'Keshbek', amount: 200 },
    ],
  })
  expect(new Set(rows.map((r) => r.key)).size).toBe(rows.length)
})

test.each([
  ['the balance, when the check comes to more', 1_240_000, 5_000_000, '12400'],
  ['the due, when the balance is larger', 1_240_000, 800_050, '8000.5'],
  ['the balance, when the due is not known', 1_250, 0, '12.5'],
  ['nothing, with no balance', 0, 800_000, ''],
])('the whole-balance chip fills in %s', (_name, balance, due, text) => {
  const guest: LoyaltyGuest = { id: 'g', available: balance > 0 ? { Keshbek: balance } : {} }
  expect(wholeBalanceText(guest, due)).toBe(text)
  if (text) expect(spendMinor(text)).toBe(Math.min(balance, due || balance))
})
