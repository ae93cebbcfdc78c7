import type { ErrorBody } from 'tormo-contract'
import { translate } from '../i18n/translate'
import { appState } from '../state/appState'

/** What the launcher's proxy answers, with 502, when the POS server behind it is gone. */
export const POS_UNREACHABLE = 'Kassa serveri (tormod) javob bermadi'

export class ApiError extends Error {
  readonly status: number
  readonly code: string | undefined

  constructor(status: number, message: string, code?: string) {
    super(message)
    this.name = 'ApiError'
    this.status = status
    this.code = code
  }
}

// The session module registers how a rejected token ends the session; keeping it a hook
// lets the API client stay below the session in the dependency order.
let endSessionOnReject: () => void = () => {}
export function onSessionRejected(handler: () => void): void {
  endSessionOnReject = handler
}

export type Method = 'GET' | 'POST' | 'PUT' | 'DELETE'

/**
 * Reads an answer as the record a screen draws: the record (unknown fields left out), or
 * undefined when the answer does not fit it.
 */
export type RecordCheck<T> = (answer: unknown) => Promise<T | undefined>

/**
 * The launcher's own fixed answer (its 502 when the POS server is gone) reaches the page in
 * Uzbek whatever the language; the cashier reads it in the language in effect.
 */
function ownText(message: unknown): string | undefined {
  return message === POS_UNREACHABLE ? translate('errPosUnreachable') : undefined
}

/**
 * How long a read waits for its whole answer. A POS server that went silent (switched off,
 * cable pulled) would otherwise hold every screen's load and the status poll for minutes, with
 * the station still showing itself online. Requests that change something have no such limit:
 * abandoned, they might have been done all the same, and a cashier who tapped again would do
 * them twice.
 */
export const READ_LIMIT_MS = 10000

function nonEmptyText(value: unknown): string | undefined {
  return typeof value === 'string' && value !== '' ? value : undefined
}

/**
 * One request to the POS server through the station's own origin. With a check, a 2xx answer
 * is given as its record, and one that does not fit fails as a bad format, as an answer that
 * is not JSON does: a screen never meets a text where it sums money, or an object where it
 * walks a list. Without a check the answer is not read.
 */
export function apiRequest(method: Method, url: string, body?: unknown): Promise<unknown>
export function apiRequest<T>(
  method: Method,
  url: string,
  body: unknown,
  check: RecordCheck<T>,
): Promise<T>
export async function apiRequest<T>(
  method: Method,
  url: string,
  body?: unknown,
  check?: RecordCheck<T>,
): Promise<unknown> {
  const headers: Record<string, string> = { Accept: 'application/json' }
  // The token this request carries: only its own rejection ends the session, not a late 401
  // to the session before it.
  const token = appState.session?.token
  if (token !== undefined) headers.Authorization = `Bearer ${token}`
  let payload: string | undefined
  if (body !== null && body !== undefined) payload = JSON.stringify(body)
  else if (method !== 'GET' && method !== 'DELETE') payload = '{}'
  if (payload !== undefined) headers['Content-Type'] = 'application/json; charset=utf-8'

  const limit = method === 'GET' ? new AbortController() : undefined
  const timer = limit && setTimeout(() => limit.abort(), READ_LIMIT_MS)
  let res: Response
  let text: string
  try {
    try {
      res = await fetch(url, { method, headers, body: payload, signal: limit?.signal })
    } catch {
      appState.online = false
      throw new ApiError(0, translate('errUnreachable'))
    }
    try {
      text = await res.text()
    } catch {
      // An answer that stops halfway through a read counts as no answer at all.
      if (limit?.signal.aborted) {
        appState.online = false
        throw new ApiError(0, translate('errUnreachable'))
      }
      text = ''
    }
  } finally {
    clearTimeout(timer)
  }
  let data: unknown = {}
  let parsed = true
  if (text !== '') {
    try {
      data = JSON.parse(text)
    } catch {
      parsed = false
    }
  }
  const err = (data && typeof data === 'object' ? data : {}) as ErrorBody
  // A rejected token ends the session before anything hears that the server answered: coming
  // back online makes the screens load again, and they must not do it with this token.
  const rejected = res.status === 401 && url !== '/api/session'
  if (rejected && token !== undefined && appState.session?.token === token) endSessionOnReject()
  // An answer means the server is reachable, unless it is the launcher saying that it is not.
  appState.online = !(res.status === 502 && err.message === POS_UNREACHABLE)
  if (!parsed && res.ok) throw new ApiError(res.status, translate('errBadFormat'))

  if (!res.ok) {
    throw new ApiError(
      res.status,
      ownText(err.message) ??
        nonEmptyText(err.message) ??
        translate('errStatus', { n: res.status }),
      nonEmptyText(err.code) ?? nonEmptyText(err.error),
    )
  }
  if (!check) return data
  const record = await check(data)
  if (record === undefined) throw new ApiError(res.status, translate('errBadFormat'))
  return record
}

/** A text placed in a path or a query, percent-encoded as a URI component. */
export const enc = encodeURIComponent
