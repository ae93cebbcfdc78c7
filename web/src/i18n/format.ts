// Shared formatters, so the same value always looks the same on every screen.

function toNumber(value: unknown): number {
  const n = typeof value === 'number' ? value : Number(value)
  return Number.isFinite(n) ? n : 0
}

/** Halves go up towards positive infinity: 2.5 → 3, −2.5 → −2. */
function roundHalfUp(n: number): number {
  return Math.floor(n + 0.5)
}

/**
 * An amount in minor units that a till may take payment against: a whole number, exact, and not
 * below zero. Anything else (a text, null, Infinity, a negative total) is no amount at all,
 * where the display's own reading would show it as 0.
 */
export function readMinor(value: unknown): number | undefined {
  return Number.isSafeInteger(value) && (value as number) >= 0 ? (value as number) : undefined
}

/** Minor units (hundredths of a so'm) to whole so'm. */
export function minorToMajor(amount: unknown): number {
  return roundHalfUp(toNumber(amount) / 100)
}

const MINUS = '\u2212'

export function formatAmount(value: unknown): string {
  const n = roundHalfUp(toNumber(value))
  const digits = String(Math.abs(n)).replace(/\B(?=(\d{3})+(?!\d))/g, ' ')
  return n < 0 ? MINUS + digits : digits
}

export function formatMoney(amount: unknown): string {
  return formatAmount(minorToMajor(amount))
}

export function formatPercent(value: unknown): string {
  return String(toNumber(value))
}

// An ISO-8601 date, optionally with a time (seconds and fractions optional) and a zone, "Z"
// or ±HH:MM. The browser's own parser also takes texts such as "12/14/2026" and would show a
// time nobody sent, so only this form gets that far.
const ISO_DATE_TIME =
  /^\d{4}-\d{2}-\d{2}(?:T\d{2}:\d{2}(?::\d{2}(?:\.\d+)?)?(?:Z|[+-]\d{2}:\d{2})?)?$/

/** An ISO-8601 text (local time when it names no zone) or a time stamp in milliseconds. */
export function parseDate(value: unknown): Date | undefined {
  let d: Date
  if (typeof value === 'number') d = new Date(value)
  // A date alone would be read as UTC midnight; without a zone it is local time.
  else if (typeof value === 'string' && ISO_DATE_TIME.test(value))
    d = new Date(value.length === 10 ? `${value}T00:00` : value)
  else return undefined
  return Number.isNaN(d.getTime()) ? undefined : d
}

export function pad2(n: number): string {
  return String(n).padStart(2, '0')
}

export function formatClock(value: unknown): string {
  const d = parseDate(value)
  return d ? `${pad2(d.getHours())}:${pad2(d.getMinutes())}` : ''
}

export function formatDayTime(value: unknown): string {
  const d = parseDate(value)
  return d ? `${pad2(d.getDate())}.${pad2(d.getMonth() + 1)} ${formatClock(d.getTime())}` : ''
}

export function formatShiftTime(value: unknown): string {
  if (value === null || value === undefined || value === '') return ''
  const clock = formatClock(value)
  if (clock) return clock
  const text = String(value)
  return text.length >= 16 ? text.slice(11, 16) : text
}

export function minutesSince(value: unknown, now: number = Date.now()): number | undefined {
  const d = parseDate(value)
  if (!d) return undefined
  return Math.max(0, Math.floor((now - d.getTime()) / 60000))
}

const PHONE_GROUPS = [2, 3, 2, 2]

export function groupPhoneDigits(digits: string): string {
  if (!digits) return '__ ___ __ __'
  const parts: string[] = []
  let at = 0
  for (const size of PHONE_GROUPS) {
    if (at >= digits.length) break
    parts.push(digits.slice(at, at + size))
    at += size
  }
  return parts.join(' ')
}

export function formatPhone(value: unknown): string {
  if (value === null || value === undefined) return ''
  const text = String(value)
  const digits = text.replace(/\D/g, '')
  if (digits.length === 12 && digits.startsWith('998')) {
    return '+998 ' + groupPhoneDigits(digits.slice(3))
  }
  return text
}
