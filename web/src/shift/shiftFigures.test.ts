import { describe, expect, test } from 'vitest'
import type { ShiftReport } from 'tormo-contract'
import {
  cashDifference,
  cashFromDigits,
  closedCheckLine,
  prefillDigits,
  reportHead,
  reportRows,
} from './shiftFigures'

const shift = {
  number: 41,
  openedBy: 'Bahodir Umarov',
  openedAt: '2026-05-01T09:10:00+05:00',
  openingCash: 50_000_000,
}

/** The rows as "label=value" texts, with "*" for bold and "!" for the warning colour. */
const rowTexts = (report: ShiftReport) =>
  reportRows(report).map((r) => `${r.label}=${r.value}${r.bold ? '*' : ''}${r.warn ? '!' : ''}`)

describe('shift report rows', () => {
  test('a report without stats shows every figure as 0 and no refunds row', () => {
    expect(rowTexts({ shift, expectedCash: 50_000_000, openChecks: 0 })).toEqual([
      'checks=0',
      'm_CASH=0',
      'm_CARD=0',
      'm_ONLINE=0',
      'revenue=0*',
      'voids=0 · 0',
      'openingCash=500 000',
      'expectedCash=500 000',
      'openTables=0',
    ])
  })

  test('full stats, refunds and open tables', () => {
    const report: ShiftReport = {
      shift,
      stats: {
        checks: 5,
        byMethod: { CASH: 48_700_000, CARD: 40_190_000 },
        revenue: 98_570_000,
        voids: 2,
        voidSum: 4_000_000,
        refunds: 1,
        refundSum: 24_350_050,
      },
      expectedCash: 98_700_000,
      openChecks: 3,
    }
    expect(rowTexts(report)).toEqual([
      'checks=5',
      'm_CASH=487 000',
      'm_CARD=401 900',
      'm_ONLINE=0',
      'revenue=985 700*',
      'voids=2 · 40 000',
      'openingCash=500 000',
      'expectedCash=987 000',
      'openTables=3!',
      'refunds=1 · 243 501',
    ])
  })

  test('head line and closed-check line use the local clock', () => {
    expect(reportHead({ shift, expectedCash: 0, openChecks: 0 })).toBe(
      '#41 · Bahodir Umarov · 09:10',
    )
    expect(
      closedCheckLine({
        id: 'cc-1',
        number: 102,
        table: 'A1',
        closedAt: '2026-05-01T14:05:00+05:00',
        paid: 1,
      }),
    ).toBe('#102 · A1 · 14:05')
  })
})

describe('cash typed on the pad', () => {
  test.each([
    ['', 0],
    ['0', 0],
    ['500000', 500_000],
    ['9999999999', 9_999_999_999],
  ])('digits %j send %d', (digits, som) => {
    expect(cashFromDigits(digits)).toBe(som)
  })

  test.each([
    [25_050, '251'], // 250.5 so'm: halves go up
    [25_049, '250'],
    [50_000_000, '500000'],
    [0, ''],
    [-3_000_000, ''], // refunds beyond the takings: nothing to prefill
  ])('expected cash %d prefills %j', (expected, digits) => {
    expect(prefillDigits(expected)).toBe(digits)
  })

  test.each([
    ['251', 25_050, 0, '0', 'even'],
    ['500000', 50_000_000, 0, '0', 'even'],
    ['505000', 50_000_000, 5_000, '+5 000', 'over'],
    ['495000', 50_000_000, -5_000, '\u22125 000', 'short'],
    ['', 50_000_000, -500_000, '\u2212500 000', 'short'],
    ['1000', -3_000_000, 31_000, '+31 000', 'over'],
  ])('counted %j against expected %d: %d (%s, %s)', (digits, expected, som, text, tone) => {
    expect(cashDifference(digits, expected)).toEqual({ som, text, tone })
  })
})
