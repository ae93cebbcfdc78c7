import { reactive } from 'vue'
import type { Permission, Session, StationStatus } from 'tormo-contract'
import { readLocal, readSession } from './storage'

export interface Toast {
  msg: string
  bad: boolean
  /** When it was shown (ms since the epoch); the shell keys the toast element by it. */
  id: number
}

export interface AppState {
  session: Session | null
  deviceLang: string
  lang: string
  online: boolean
  status: StationStatus | null
  toast: Toast | null
  tableId: string
  /** The external order form is on screen in the floor's place. */
  externalOrder: boolean
  pinImage: string
  pinLength: number
}

export const SESSION_KEY = 'tormo.session'
export const LANG_KEY = 'tormo.lang'
export const PIN_IMAGE_KEY = 'tormo.pinImage'
export const PIN_LENGTH_KEY = 'tormo.pinLength'
export const HALL_KEY = 'tormo.hall'

export function parseStoredSession(text: string | null): Session | null {
  if (!text) return null
  try {
    const value: unknown = JSON.parse(text)
    return value && typeof value === 'object' ? (value as Session) : null
  } catch {
    return null
  }
}

export function parsePinLength(text: string): number {
  const n = Number(text)
  return Number.isFinite(n) ? n : 0
}

function initialState(): AppState {
  const deviceLang = readLocal(LANG_KEY, 'uz')
  return {
    session: parseStoredSession(readSession(SESSION_KEY)),
    deviceLang,
    lang: deviceLang,
    online: true,
    status: null,
    toast: null,
    tableId: '',
    externalOrder: false,
    pinImage: readLocal(PIN_IMAGE_KEY, ''),
    pinLength: parsePinLength(readLocal(PIN_LENGTH_KEY, '0')),
  }
}

/** The one store every screen reads; created from browser storage when the script loads. */
export const appState = reactive<AppState>(initialState())

export function hasPerm(perm: Permission): boolean {
  return !!appState.session?.perms?.includes(perm)
}

const TOAST_MS = 2600
let toastTimer: ReturnType<typeof setTimeout> | undefined
let lastToastId = 0

export function showToast(msg: string, bad = false): void {
  clearTimeout(toastTimer)
  // Two toasts within one millisecond still get distinct ids, so the second replaces the first.
  lastToastId = Math.max(Date.now(), lastToastId + 1)
  appState.toast = { msg, bad, id: lastToastId }
  toastTimer = setTimeout(() => {
    appState.toast = null
  }, TOAST_MS)
}

/** Shows the external order form in the floor's place, or the floor again. */
export function showExternalOrder(shown: boolean): void {
  appState.externalOrder = shown
}

/** Opens a table, or returns to the floor when no id is given. */
export function openTable(tableId?: string | null): void {
  appState.tableId = tableId ?? ''
}
