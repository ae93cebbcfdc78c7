import { ref } from 'vue'
import type { Appearance, Session } from 'tormo-contract'
import { api, SessionRecord } from '../api/api'
import { apiRequest, onSessionRejected } from '../api/request'
import { langReady, sessionLang, showLang } from '../i18n/translate'
import { startLive, stopLive } from '../live/live'
import {
  appState,
  parsePinLength,
  PIN_IMAGE_KEY,
  PIN_LENGTH_KEY,
  SESSION_KEY,
} from '../state/appState'
import { writeLocal, writeSession } from '../state/storage'
import { cancelWaitingLock, lockWhenReleased } from './lockHold'

const LOCK_MS = 60000
let lockTimer: ReturnType<typeof setTimeout> | undefined

/**
 * Why a session ended: the cashier signed out, the station locked itself after a minute without
 * input, or the server refused the token.
 */
export type SessionEnd = 'signOut' | 'locked' | 'rejected'
type EndListener = (why: SessionEnd, ended: Session) => void
type BeginListener = (session: Session) => void
const endListeners: EndListener[] = []
const beginListeners: BeginListener[] = []

/** Called as a session ends, before the screens that held its work are closed. */
export function onSessionEnd(listener: EndListener): void {
  endListeners.push(listener)
}

/** Called once a session has begun (signed in, or restored on reload). */
export function onSessionBegin(listener: BeginListener): void {
  beginListeners.push(listener)
}

/** Set when the server ended the session, so the PIN screen can say why it is back. */
export const signInReason = ref<'' | 'sessionRejected'>('')

// The session found in session storage when the page loaded, resumed by initSession.
const restored = appState.session

export async function signIn(pin: string): Promise<void> {
  const session = await apiRequest('POST', '/api/session', { pin }, SessionRecord)
  // A Russian cashier's floor shows in Russian from its first frame.
  await langReady(sessionLang(session.lang))
  saveSession(session)
  beginSession(session)
}

export function saveSession(session: Session | null): void {
  writeSession(SESSION_KEY, session ? JSON.stringify(session) : null)
}

export function beginSession(session: Session): void {
  appState.session = session
  showLang(sessionLang(session.lang))
  signInReason.value = ''
  resetLockTimer()
  startLive()
  for (const listener of beginListeners) listener(session)
}

export function signOut(why: Exclude<SessionEnd, 'rejected'> = 'signOut'): void {
  if (appState.session) {
    // Not awaited: the station locks at once whatever the server says. The request's
    // headers are built now, while the token is still there.
    apiRequest('DELETE', '/api/session').catch(() => {})
  }
  endSession(why)
}

export function endSession(why: SessionEnd = 'signOut'): void {
  const ended = appState.session
  if (ended) for (const listener of endListeners) listener(why, ended)
  signInReason.value = why === 'rejected' ? 'sessionRejected' : ''
  stopLive()
  clearTimeout(lockTimer)
  lockTimer = undefined
  appState.session = null
  saveSession(null)
  showLang(appState.deviceLang)
  appState.tableId = ''
  appState.externalOrder = false
  appState.status = null
  void loadAppearance()
}

export function resetLockTimer(): void {
  clearTimeout(lockTimer)
  cancelWaitingLock()
  lockTimer = appState.session ? setTimeout(lockNow, LOCK_MS) : undefined
}

// An unattended till locks after its minute, whatever is typed in it: what the pay drawer holds
// is kept for the same cashier (see payDraft). Only a payment on its way is waited for, so its
// answer is not lost; the lock comes as soon as it is in.
function lockNow(): void {
  lockTimer = undefined
  lockWhenReleased(() => {
    if (appState.session) signOut('locked')
  })
}

export async function loadAppearance(): Promise<void> {
  let answer: Appearance
  try {
    answer = await api.appearance()
  } catch {
    return // the remembered length and picture stay in force
  }
  appState.pinLength = parsePinLength(String(answer?.pinLength ?? 0))
  appState.pinImage = typeof answer?.pinImage === 'string' ? answer.pinImage : ''
  writeLocal(PIN_LENGTH_KEY, String(appState.pinLength))
  writeLocal(PIN_IMAGE_KEY, appState.pinImage)
}

export function initSession(): void {
  void loadAppearance()
  if (restored && appState.session === restored) beginSession(restored)
}

onSessionRejected(() => endSession('rejected'))
