import { describe, expect, test } from 'vitest'
import {
  formatAmount,
  formatClock,
  formatDayTime,
  formatMoney,
  formatPercent,
  formatPhone,
  formatShiftTime,
  groupPhoneDigits,
  minorToMajor,
  minutesSince,
  parseDate,
} from './format'

describe('money', () => {
  test.each([
    [0, '0'],
    [149, '1'],
    [150, '2'],
    [-150, '\u22121'],
    [-151, '\u22122'],
    [123456789, '1 234 568'],
    [100000000, '1 000 000'],
    ['2500', '25'],
    ['abc', '0'],
    [null, '0'],
  ])('formatMoney(%s) = %s', (amount, text) => {
    expect(formatMoney(amount)).toBe(text)
  })

  test.each([
    [0, '0'],
    [999, '999'],
    [1000, '1 000'],
    [1234567, '1 234 567'],
    [-5000, '\u22125 000'],
    [2.5, '3'],
    [-2.5, '\u22122'],
    ['not a number', '0'],
  ])('formatAmount(%s) = %s', (n, text) => {
    expect(formatAmount(n)).toBe(text)
  })

  test('minorToMajor rounds halves towards positive infinity', () => {
    expect([250, -250, 249, -251].map(minorToMajor)).toEqual([3, -2, 2, -3])
  })

  test.each([
    [5, '5'],
    [7.5, '7.5'],
    ['12', '12'],
    ['x', '0'],
  ])('formatPercent(%s) = %s', (v, text) => {
    expect(formatPercent(v)).toBe(text)
  })
})

describe('times in the local zone (Tashkent, UTC+5)', () => {
  test.each([
    ['2026-03-07T04:05:00Z', '09:05', '07.03 09:05'],
    ['2026-12-31T21:30:00+02:00', '00:30', '01.01 00:30'],
    ['2026-03-07T09:05:00', '09:05', '07.03 09:05'], // no zone: local time as written
    ['garbage', '', ''],
    ['', '', ''],
  ])('%s → clock %s, day %s', (value, clock, day) => {
    expect(formatClock(value)).toBe(clock)
    expect(formatDayTime(value)).toBe(day)
  })

  test.each([
    ['2026-03-07T04:05:00.250Z', '2026-03-07T04:05:00.250Z'],
    ['2026-03-07T09:05', '2026-03-07T04:05:00.000Z'],
    ['2026-03-07', '2026-03-06T19:00:00.000Z'], // a date alone: local midnight
    [Date.UTC(2026, 2, 7), '2026-03-07T00:00:00.000Z'],
    ['12/14/2026', undefined],
    ['March 7, 2026', undefined],
    ['2026-03-07 09:05', undefined],
    ['2026-13-07T09:05:00Z', undefined],
    ['1772859900000', undefined],
    [null, undefined],
    ['', undefined],
  ])('parseDate(%o) is %s, ISO-8601 text or milliseconds only', (value, iso) => {
    expect(parseDate(value)?.toISOString()).toBe(iso)
  })

  test.each([
    ['', ''],
    ['2026-03-07 09:05:00', '09:05'], // not ISO-8601: characters 12 to 16
    ['2026-03-07T09:05:00', '09:05'],
    ['Opened at: 18:45, Tuesday', '18:45'], // unparsable but long: characters 12 to 16
    ['later', 'later'],
  ])('formatShiftTime(%s) = %s', (value, text) => {
    expect(formatShiftTime(value)).toBe(text)
  })

  test('minutesSince counts whole minutes, never below zero', () => {
    const now = Date.parse('2026-03-07T10:00:00Z')
    expect(minutesSince('2026-03-07T09:59:01Z', now)).toBe(0)
    expect(minutesSince('2026-03-07T09:58:59Z', now)).toBe(1)
    expect(minutesSince('2026-03-07T08:55:00Z', now)).toBe(65)
    expect(minutesSince('2026-03-07T10:05:00Z', now)).toBe(0)
    expect(minutesSince('soon', now)).toBeUndefined()
  })
})

describe('phone numbers', () => {
  test.each([
    ['', '__ ___ __ __'],
    ['90', '90'],
    ['90123', '90 123'],
    ['901234567', '90 123 45 67'],
    ['9012345678', '90 123 45 67'],
  ])('groupPhoneDigits(%s) = %s', (digits, text) => {
    expect(groupPhoneDigits(digits)).toBe(text)
  })

  test.each([
    ['998901234567', '+998 90 123 45 67'],
    ['+998 (90) 123-45-67', '+998 90 123 45 67'],
    ['901234567', '901234567'],
    ['997901234567', '997901234567'],
    ['', ''],
  ])('formatPhone(%s) = %s', (value, text) => {
    expect(formatPhone(value)).toBe(text)
  })
})
