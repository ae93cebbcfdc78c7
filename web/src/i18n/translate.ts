import { shallowRef } from 'vue'
import { appState, LANG_KEY } from '../state/appState'
import { writeLocal } from '../state/storage'
import { uz, type DictKey } from './uz'

export const LANGUAGES = [
  { code: 'uz', label: "O'zbekcha" },
  { code: 'ru', label: 'Русский' },
] as const

// Plain tables for the lookup itself: a key may be missing from the Russian one. The Russian
// table is a chunk of its own, so an Uzbek station does not parse it before the PIN screen; it
// is in place before Russian is put on screen (see showLang).
type Table = Partial<Record<string, string>>
const uzTable: Table = uz
const ruTable = shallowRef<Table | undefined>()
let ruLoading: Promise<void> | undefined

/** Loads the Russian table once; a failed load is tried again at the next call. */
export function loadRussian(): Promise<void> {
  ruLoading ??= import('./ru').then(
    (m) => {
      ruTable.value = m.ru
    },
    (error: unknown) => {
      ruLoading = undefined
      throw error
    },
  )
  return ruLoading
}

/** Resolves once the texts of a language are in place (a failed load leaves Uzbek texts). */
export function langReady(code: string): Promise<void> {
  return code === 'ru' && !ruTable.value ? loadRussian().catch(() => {}) : Promise.resolve()
}

// The language last asked for, so a slow load cannot put back a language changed meanwhile.
let wantedLang = ''

/** Puts a language on screen: at once when its texts are loaded, else as soon as they are. */
export function showLang(code: string): void {
  wantedLang = code
  if (code !== 'ru' || ruTable.value) {
    appState.lang = code
    return
  }
  void langReady(code).then(() => {
    if (wantedLang === code) appState.lang = code
  })
}

/**
 * Loads the Russian table while the page is idle after it has loaded, for a later switch or a
 * Russian cashier; the screens after sign-in, queued for the same moment, go first.
 */
export function prefetchRussianWhenIdle(): void {
  const load = () => void loadRussian().catch(() => {})
  const whenIdle = () => {
    if ('requestIdleCallback' in window) requestIdleCallback(load, { timeout: 3000 })
    else setTimeout(load, 200)
  }
  if (document.readyState === 'complete') whenIdle()
  else window.addEventListener('load', whenIdle, { once: true })
}

export type TranslateVars = Record<string, string | number>

/**
 * The text for a key in the language in effect, Uzbek as the fallback, else the key itself.
 * Keys are the dictionary's own, so a mistyped one is a type error; a key made from a value
 * the server sends is checked with `hasTranslation` first.
 */
export function translate(key: DictKey, vars?: TranslateVars): string {
  let text = (appState.lang === 'ru' ? ruTable.value?.[key] : undefined) ?? uzTable[key] ?? key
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
  if (!appState.session || !isKnownLang(appState.session.lang)) showLang(code)
}
