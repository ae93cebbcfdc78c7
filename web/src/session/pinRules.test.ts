import { describe, expect, test } from 'vitest'
import { BACKSPACE, canSubmit, pinRules, pressPinKey } from './pinRules'
import { countTap } from './tapGesture'

describe('PIN rules from the server length', () => {
  test.each([
    [4, true, 4, 4],
    [5, true, 5, 5],
    [6, true, 6, 6],
    [0, false, 6, 4],
    [3, false, 6, 4],
    [7, false, 6, 4],
    [Number.NaN, false, 6, 4],
  ])('length %s → fixed %s, max %d, needed %d', (len, fixed, max, min) => {
    expect(pinRules(len)).toEqual({ fixed, maxDigits: max, minDigits: min })
  })

  function typeAll(len: number, keys: string[]) {
    let digits = ''
    const submits: string[] = []
    for (const k of keys) {
      const r = pressPinKey(digits, k, pinRules(len))
      digits = r.digits
      if (r.submit) submits.push(digits)
    }
    return { digits, submits }
  }

  test.each([
    [4, ['1', '2', '3', '4'], '1234', ['1234']],
    [4, ['1', '2', '3'], '123', []],
    [0, ['1', '2', '3', '4'], '1234', []], // free length waits for "→" or Enter
    [0, ['1', '2', '3', '4', '5', '6'], '123456', ['123456']],
    [6, ['1', BACKSPACE, '2', 'x'], '2', []],
    [5, [BACKSPACE], '', []],
  ])('length %d, keys %o → %o, submitted %o', (len, keys, digits, submits) => {
    expect(typeAll(len, keys)).toEqual({ digits, submits })
  })

  test('submit needs enough digits and no sign-in under way', () => {
    const free = pinRules(0)
    expect(canSubmit('123', free, false)).toBe(false)
    expect(canSubmit('1234', free, false)).toBe(true)
    expect(canSubmit('1234', free, true)).toBe(false)
  })
})

describe('seven taps on the logo', () => {
  const run = (times: number[]) => {
    const series = { count: 0, firstAt: -Infinity }
    return times.map((t) => countTap(series, t))
  }

  test('seven taps within 3 s of the first open the settings, and the count starts over', () => {
    const opened = run([0, 300, 600, 900, 1200, 1500, 2900, 3000, 3100])
    expect(opened.indexOf(true)).toBe(6)
    expect(opened.filter(Boolean)).toHaveLength(1)
  })

  test('six quick taps and a seventh 3.5 s after the first do not', () => {
    expect(run([0, 200, 400, 600, 800, 1000, 3500])).not.toContain(true)
  })
})
