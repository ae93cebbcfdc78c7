// Guests are kept by their Uzbek mobile number. The cashier types only the nine digits after
// the country code; the server is sent "998" and those nine digits.

export const COUNTRY_CODE = '998'
export const LOCAL_DIGITS = 9

/**
 * Operator codes of the Uzbek mobile networks: the first two of the nine digits. Landline
 * area codes (71 for Tashkent, 6x and 7x for the regions) are not mobile numbers.
 */
const MOBILE_CODES = new Set([
  '20',
  '33',
  '50',
  '55',
  '77',
  '87',
  '88',
  '90',
  '91',
  '93',
  '94',
  '95',
  '97',
  '98',
  '99',
])

/** The number as the server takes it. */
export function fullPhone(digits: string): string {
  return COUNTRY_CODE + digits
}

/** The nine local digits of a stored number: digits only, the leading 998 dropped. */
export function localDigits(phone: string | null | undefined): string {
  const digits = (phone ?? '').replace(/\D/g, '')
  const local = digits.startsWith(COUNTRY_CODE) ? digits.slice(COUNTRY_CODE.length) : digits
  return local.slice(0, LOCAL_DIGITS)
}

/** Nine digits of a number some Uzbek mobile network gives out. */
export function isUzMobile(digits: string): boolean {
  return /^\d{9}$/.test(digits) && MOBILE_CODES.has(digits.slice(0, 2))
}

/** Nine digits were typed, but no mobile network gives out such a number. */
export function notAMobile(digits: string): boolean {
  return digits.length === LOCAL_DIGITS && !isUzMobile(digits)
}
