import { formatAmount } from '../i18n/format'

export const NUMPAD_KEYS = ['1', '2', '3', '4', '5', '6', '7', '8', '9', 'C', '0', '⌫'] as const
export type NumPadKey = (typeof NUMPAD_KEYS)[number]

/** The pad's text after one key. */
export function pressNumKey(text: string, key: NumPadKey, max: number): string {
  if (key === '⌫') return text.slice(0, -1)
  if (key === 'C') return ''
  if (text.length >= max) return text
  return text === '0' ? key : text + key
}

export function numPadDisplay(text: string, secret: boolean): string {
  if (secret) return '•'.repeat(text.length)
  if (text === '') return '0'
  return /^\d+$/.test(text) ? formatAmount(Number(text)) : text
}
