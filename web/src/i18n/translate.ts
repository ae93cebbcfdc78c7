import { appState, LANG_KEY } from '../state/appState'
import { writeLocal } from '../state/storage'
import { ru } from './ru'
import { uz, type DictKey } from './uz'

export const LANGUAGES = [
  { code: 'uz', label: "O'zbekcha" },
  { code: 'ru', label: 'Русский' },
] as const

// Plain tables for the lookup itself: a key may be missing from the Russian one.
const uzTable: Partial<Record<string, string>> = uz
const ruTable: Partial<Record<string, string>> = ru

export type TranslateVars = Record<string, string | number>

/**
 * The text for a key in the language in effect, Uzbek as the fallback, else the key itself.
 * Keys are the dictionary's own, so a mistyped one is a type error; a key made from a value
 * the server sends is checked with `hasTranslation` first.
 */
export function translate(key: DictKey, vars?: TranslateVars): string {
  let text = (appState.lang === 'ru' ? ruTable[key] : undefined) ?? uzTable[key] ?? key
  if (vars) {
    for (const [name, value] of Object.entries(vars)) {
      text = text.split(`{${name}}`).join(String(value))
    }
  }
  return text
}

export function hasTranslation(key: string): key is DictKey {
  return Object.hasOwn(uzTable, key)
}

export function isKnownLang(code: string | undefined | null): code is 'uz' | 'ru' {
  return code === 'uz' || code === 'ru'
}

/** The language a session runs in: its own when it names one we speak, else the station's. */
export function sessionLang(sessionLangCode: string | undefined): string {
  return isKnownLang(sessionLangCode) ? sessionLangCode : appState.deviceLang
}

/** The station's own choice; a signed-in cashier whose session names a language keeps it. */
export function setDeviceLang(code: string): void {
  appState.deviceLang = code
  writeLocal(LANG_KEY, code)
  if (!appState.session || !isKnownLang(appState.session.lang)) appState.lang = code
}
