export type TextPadKind = 'name' | 'address'

export interface TextPadLayout {
  digits: string | null
  latin: string[]
  cyrillic: string[]
  /** Signs beside the space bar, in both alphabets. */
  extra: string
  maxLength: number
}

/** No row holds more keys than this: ten keys of 48 px fit a phone-wide drawer. */
export const MAX_ROW_KEYS = 10

export const LAYOUTS: Record<TextPadKind, TextPadLayout> = {
  name: {
    digits: null,
    latin: ['qwertyuiop', 'asdfghjkl', "zxcvbnm'"],
    // The 37 letters wrap at ten a row, in the order of the familiar ЙЦУКЕН rows.
    cyrillic: ['йцукенгшщз', 'хъфывапрол', 'джэячсмить', 'бюёўқғҳ'],
    extra: '',
    maxLength: 60,
  },
  address: {
    digits: '1234567890',
    latin: ['qwertyuiop', "asdfghjkl'", 'zxcvbnm,.-'],
    cyrillic: ['йцукенгшщз', 'хъфывапрол', 'джэёячсмит', 'ьбюўқғҳ,.-'],
    extra: '/',
    maxLength: 200,
  },
}

export function layoutOf(kind: string): TextPadLayout {
  return kind === 'address' ? LAYOUTS.address : LAYOUTS.name
}

/** Names start every word with a capital; addresses only the start and each part after ", ". */
export function capitalDue(text: string, kind: string): boolean {
  if (text === '') return true
  if (!text.endsWith(' ')) return false
  return kind === 'address' ? text.trimEnd().endsWith(',') : true
}

export function pressLetter(text: string, ch: string, kind: string): string {
  if (text.length >= layoutOf(kind).maxLength) return text
  return text + (capitalDue(text, kind) ? ch.toUpperCase() : ch)
}

export function pressSpace(text: string): string {
  return text === '' || text.endsWith(' ') ? text : text + ' '
}

export function pressBackspace(text: string): string {
  return text.slice(0, -1)
}

/** A character typed on a physical keyboard goes in exactly as typed. */
export function typeChar(text: string, ch: string, kind: string): string {
  if (ch === ' ') return pressSpace(text)
  return text.length < layoutOf(kind).maxLength ? text + ch : text
}
