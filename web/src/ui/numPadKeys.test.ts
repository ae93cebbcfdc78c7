import { expect, test } from 'vitest'
import { numPadDisplay, pressNumKey, type NumPadKey } from './numPadKeys'

test.each<[string, NumPadKey, number, string]>([
  ['', '5', 12, '5'],
  ['12', '3', 12, '123'],
  ['0', '5', 12, '5'], // no leading zero
  ['0', '0', 12, '0'],
  ['123456', '7', 6, '123456'], // full: refused
  ['123', '⌫', 12, '12'],
  ['', '⌫', 12, ''],
  ['987', 'C', 12, ''],
])('%o + %s (max %d) → %o', (text, key, max, next) => {
  expect(pressNumKey(text, key, max)).toBe(next)
})

test.each([
  ['', false, '0'],
  ['1500000', false, '1 500 000'],
  ['', true, ''],
  ['1234', true, '••••'],
  ['12a', false, '12a'],
])('display of %o (secret %s) is %o', (text, secret, shown) => {
  expect(numPadDisplay(text, secret)).toBe(shown)
})
