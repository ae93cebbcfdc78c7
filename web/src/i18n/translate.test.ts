import { beforeEach, describe, expect, test, vi } from 'vitest'
import type { Session } from 'tormo-contract'
import { appState } from '../state/appState'
import { ru } from './ru'
import { hasTranslation, setDeviceLang, translate } from './translate'
import { uz, type DictKey } from './uz'

const placeholders = (text: string) => [...text.matchAll(/\{(\w+)\}/g)].map((m) => m[1]).sort()

function session(lang: string): Session {
  return { token: 't', perms: [], lang, name: 'Ali', staffId: 's1' }
}

beforeEach(() => {
  appState.session = null
  appState.deviceLang = 'uz'
  appState.lang = 'uz'
  localStorage.clear()
})

describe('dictionaries', () => {
  // The tables' type already makes both have every key; what it cannot see is a placeholder
  // named differently in one language, which would show the cashier braces instead of a value.
  test('every text, in both languages, shows each value its Uzbek text names', () => {
    for (const [key, text] of Object.entries(uz)) {
      const vars = Object.fromEntries(placeholders(text).map((name) => [name, `<${name}>`]))
      for (const lang of ['uz', 'ru']) {
        appState.lang = lang
        const shown = translate(key as DictKey, vars)
        expect(shown, `${lang} ${key}`).not.toMatch(/\{\w+\}/)
        for (const value of Object.values(vars)) expect(shown, `${lang} ${key}`).toContain(value)
      }
    }
  })

  test('no text is empty', () => {
    for (const text of [...Object.values(uz), ...Object.values(ru)])
      expect(text.trim()).not.toBe('')
  })
})

describe('translate', () => {
  test.each([
    ['uz', 'table', { n: '5' }, 'Stol 5'],
    ['ru', 'table', { n: '5' }, 'Стол 5'],
    ['uz', 'hoursMin', { h: 1, m: 5 }, '1 s 5 daq'],
    ['ru', 'hoursMin', { h: 1, m: 5 }, '1 ч 5 мин'],
    ['uz', 'moreLines', { n: 3, extra: 'x' }, 'yana 3 ta'],
    ['uz', 'shiftOpenedAt', undefined, 'Smena: {t}'],
    ['en', 'lock', undefined, 'Qulflash'], // any other code speaks Uzbek
    ['ru', 'noSuchKey', undefined, 'noSuchKey'],
  ])('[%s] %s %o → %s', (lang, key, vars, text) => {
    appState.lang = lang
    expect(translate(key as DictKey, vars)).toBe(text)
  })

  test('a key the Russian table lacks falls back to Uzbek; a placeholder twice is filled twice', () => {
    const table = ru as Record<string, string>
    const saved = table.lock
    delete table.lock
    ;(uz as Record<string, string>).twice = '{n} va {n}'
    try {
      appState.lang = 'ru'
      expect(translate('lock')).toBe('Qulflash')
      expect(translate('twice' as DictKey, { n: 2 })).toBe('2 va 2')
    } finally {
      table.lock = saved!
      delete (uz as Record<string, string>).twice
    }
  })

  test('hasTranslation looks at the Uzbek table', () => {
    expect(hasTranslation('src_SITE')).toBe(true)
    expect(hasTranslation('src_FAX')).toBe(false)
  })

  test('a key outside the dictionary does not type-check', () => {
    // @ts-expect-error: the type check (vue-tsc) fails if translate takes any text as a key
    expect(translate('tabel')).toBe('tabel')
  })
})

describe('setDeviceLang', () => {
  test.each([
    ['no session', null, 'ru'],
    ['a session naming uz keeps it', session('uz'), 'uz'],
    ['a session naming en follows the station', session('en'), 'ru'],
  ])('%s', (_, s, langAfter) => {
    appState.session = s
    appState.lang = s && (s.lang === 'uz' || s.lang === 'ru') ? s.lang : 'uz'
    setDeviceLang('ru')
    expect(appState.deviceLang).toBe('ru')
    expect(localStorage.getItem('tormo.lang')).toBe('ru')
    expect(appState.lang).toBe(langAfter)
  })
})

describe('the Russian table, a chunk of its own', () => {
  // A fresh copy of the modules, whose Russian table is not loaded yet.
  async function freshModules() {
    vi.resetModules()
    const i18n = await import('./translate')
    const { appState: state } = await import('../state/appState')
    return { i18n, state }
  }

  test('Russian goes on screen only once its texts are in, and a later choice wins', async () => {
    const { i18n, state } = await freshModules()
    i18n.showLang('ru')
    expect(state.lang).toBe('uz')
    await i18n.langReady('ru')
    expect(state.lang).toBe('ru')
    expect(i18n.translate('lock')).toBe(ru.lock)

    const again = await freshModules()
    again.i18n.showLang('ru')
    again.i18n.showLang('uz')
    await again.i18n.langReady('ru')
    expect(again.state.lang).toBe('uz')
  })
})
