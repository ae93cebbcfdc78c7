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
 * One request to the POS server through the station's own origin. `shape`, when given, tells
 * whether a 2xx answer is the record the caller needs; any other answer fails as a bad format.
 */
export async function apiRequest<T>(
  method: Method,
  url: string,
  body?: unknown,
  shape?: (data: unknown) => data is T,
): Promise<T> {
  const headers: Record<string, string> = { Accept: 'application/json' }
  if (appState.session) headers.Authorization = `Bearer ${appState.session.token}`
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
  // An answer means the server is reachable, unless it is the launcher saying that it is not.
  appState.online = !(res.status === 502 && err.message === POS_UNREACHABLE)
  if (!parsed && res.ok) throw new ApiError(res.status, translate('errBadFormat'))

  if (!res.ok) {
    if (res.status === 401 && appState.session && url !== '/api/session') endSessionOnReject()
    throw new ApiError(
      res.status,
      ownText(err.message) ??
        nonEmptyText(err.message) ??
        translate('errStatus', { n: res.status }),
      nonEmptyText(err.code) ?? nonEmptyText(err.error),
    )
  }
  if (shape && !shape(data)) throw new ApiError(res.status, translate('errBadFormat'))
  return data as T
}

/** A text placed in a path or a query, percent-encoded as a URI component. */
export const enc = encodeURIComponent
