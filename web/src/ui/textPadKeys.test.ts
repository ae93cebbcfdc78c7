import { describe, expect, test } from 'vitest'
import {
  capitalDue,
  LAYOUTS,
  MAX_ROW_KEYS,
  pressBackspace,
  pressLetter,
  pressSpace,
  typeChar,
} from './textPadKeys'

type Step = string // a letter, ' ' for the space key, '⌫' for backspace

function tap(kind: string, steps: Step[], start = ''): string {
  return steps.reduce((text, s) => {
    if (s === ' ') return pressSpace(text)
    if (s === '⌫') return pressBackspace(text)
    return pressLetter(text, s, kind)
  }, start)
}

describe('automatic capitals', () => {
  test.each([
    ['name', ['a', 'l', 'i'], '', 'Ali'],
    ['name', ['a', 'l', 'i', ' ', 'v'], '', 'Ali V'],
    ['name', ['ў', 'м', 'и', 'д'], '', 'Ўмид'],
    ['address', [' ', 'k'], 'Navoiy', 'Navoiy k'],
    ['address', [' ', 'k'], 'Navoiy,', 'Navoiy, K'],
    ['address', ['n', 'a'], '', 'Na'],
    ['unknown kind', ['a', ' ', 'b'], '', 'A B'], // behaves as "name"
  ])('%s: %o after %o gives %o', (kind, steps, start, text) => {
    expect(tap(kind, steps, start)).toBe(text)
  })

  test.each([
    ['', 'name', true],
    ['Ali ', 'name', true],
    ['Ali', 'name', false],
    ['Navoiy ', 'address', false],
    ['Navoiy,  ', 'address', true],
  ])('capital due after %o (%s): %s', (text, kind, due) => {
    expect(capitalDue(text, kind)).toBe(due)
  })
})

describe('spaces and limits', () => {
  test.each([
    ['', ''],
    ['Ali ', 'Ali '],
    ['Ali', 'Ali '],
  ])('space after %o gives %o', (text, next) => {
    expect(pressSpace(text)).toBe(next)
  })

  test('a name stops at 60 characters, from the screen and from a keyboard', () => {
    const full = 'A'.repeat(60)
    expect(pressLetter(full, 'b', 'name')).toBe(full)
    expect(typeChar(full, 'b', 'name')).toBe(full)
    expect(typeChar('A'.repeat(199), 'b', 'address')).toHaveLength(200)
  })

  test('a physical key goes in exactly as typed, without an automatic capital', () => {
    expect(typeChar('', 'a', 'name')).toBe('a')
    expect(typeChar('Ali', ' ', 'name')).toBe('Ali ')
    expect(typeChar('Ali ', ' ', 'name')).toBe('Ali ')
  })
})

describe('layouts', () => {
  const russian = 'абвгдеёжзийклмнопрстуфхцчшщъыьэюя'
  test.each(Object.entries(LAYOUTS))('%s: no row is wider than ten 48 px keys', (_, layout) => {
    for (const row of [layout.digits ?? '', ...layout.latin, ...layout.cyrillic]) {
      expect(row.length).toBeLessThanOrEqual(MAX_ROW_KEYS)
    }
  })
  test.each(Object.entries(LAYOUTS))('%s: every letter of both alphabets is there', (_, layout) => {
    const keys = (rows: string[]) => new Set([...rows.join(''), ...layout.extra])
    for (const ch of russian + 'ўқғҳ') expect(keys(layout.cyrillic)).toContain(ch)
    for (const ch of "abcdefghijklmnopqrstuvwxyz'") expect(keys(layout.latin)).toContain(ch)
  })
  test('an address takes its signs in either alphabet', () => {
    for (const rows of [LAYOUTS.address.latin, LAYOUTS.address.cyrillic]) {
      const keys = new Set([...rows.join(''), ...LAYOUTS.address.extra])
      for (const ch of ',.-/') expect(keys).toContain(ch)
    }
  })
})
