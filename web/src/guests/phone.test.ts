import { describe, expect, test } from 'vitest'
import { fullPhone, isUzMobile, localDigits, notAMobile } from './phone'

describe('mobile numbers', () => {
  test.each([
    ['901234567', true],
    ['935551122', true],
    ['977007007', true],
    ['880000111', true],
    ['331234567', true],
    ['201234567', true],
    ['712345678', false], // Tashkent landline
    ['662345678', false], // Samarkand landline
    ['001234567', false],
    ['123456789', false],
    ['90123456', false], // eight digits
    ['9012345678', false], // ten digits
    ['90123456a', false],
    ['', false],
  ])('isUzMobile(%s) = %s', (digits, ok) => {
    expect(isUzMobile(digits)).toBe(ok)
  })

  test.each([
    ['', false],
    ['7123', false], // not all typed yet: nothing to say
    ['901234567', false],
    ['712345678', true],
  ])('notAMobile(%s) = %s', (digits, refused) => {
    expect(notAMobile(digits)).toBe(refused)
  })
})

describe('stored numbers and the nine typed digits', () => {
  test.each([
    ['998901234567', '901234567'],
    ['+998 (90) 123-45-67', '901234567'],
    ['901234567', '901234567'],
    ['9989012345678', '901234567'],
    ['', ''],
    [null, ''],
    [undefined, ''],
  ])('localDigits(%s) = %s', (phone, digits) => {
    expect(localDigits(phone)).toBe(digits)
  })

  test('the server is sent the country code and the nine digits', () => {
    expect(fullPhone('901234567')).toBe('998901234567')
  })
})
