export interface PinRules {
  /** The server fixed the length: the PIN is sent on its last digit, no submit key. */
  fixed: boolean
  maxDigits: number
  minDigits: number
}

export function pinRules(pinLength: number): PinRules {
  if (pinLength === 4 || pinLength === 5 || pinLength === 6) {
    return { fixed: true, maxDigits: pinLength, minDigits: pinLength }
  }
  return { fixed: false, maxDigits: 6, minDigits: 4 }
}

export type PinKey = string // "0".."9" or "⌫"
export const BACKSPACE = '⌫'

/** The typed digits after a key, and whether they are now to be submitted. */
export function pressPinKey(
  digits: string,
  key: PinKey,
  rules: PinRules,
): { digits: string; submit: boolean } {
  let next = digits
  if (key === BACKSPACE) next = digits.slice(0, -1)
  else if (/^[0-9]$/.test(key) && digits.length < rules.maxDigits) next = digits + key
  return {
    digits: next,
    submit: key !== BACKSPACE && next.length === rules.maxDigits && next !== digits,
  }
}

export function canSubmit(digits: string, rules: PinRules, busy: boolean): boolean {
  return !busy && digits.length >= rules.minDigits
}
