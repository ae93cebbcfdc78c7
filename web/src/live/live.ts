import { onMounted, onUnmounted, watch } from 'vue'
import type { LiveEvent } from 'tormo-contract'
import { api } from '../api/api'
import { appState } from '../state/appState'
import { FIRST_DELAY_MS, nextDelay } from './backoff'

export type LiveHandler = (event: LiveEvent) => void

const POLL_MS = 10000
/**
 * A status poll still unanswered after this long shows the station offline at once (its answer
 * still counts when it comes): with a poll every 10 s, a POS server that went silent shows
 * within 15 s, not only when the read gives up.
 */
export const SILENT_POLL_MS = 3000
/** While offline the status is asked this soon after the last answer, so that online shows within seconds of the server's return. */
export const RECOVERY_POLL_MS = 2000
/**
 * A stream that brought nothing for this long while the status poll fails is taken for dead:
 * a connection whose far end vanished may stay open without a word.
 */
export const DEAD_STREAM_MS = 45000

interface LiveState {
  stopped: boolean
  es: EventSource | null
  retry: ReturnType<typeof setTimeout> | null
  poll: ReturnType<typeof setTimeout> | null
  /** Shows offline when the poll in flight stays unanswered (see SILENT_POLL_MS). */
  silence: ReturnType<typeof setTimeout> | null
  backoff: number
  /** A connection attempt failed since the stream was last open. */
  broken: boolean
  /** When the open stream last gave a sign of life: its opening or its last message. */
  lastSign: number
  stopWatch: () => void
}

const handlers = new Set<LiveHandler>()
const reconnectHandlers = new Set<() => void>()
let current: LiveState | null = null

export function subscribeEvents(handler: LiveHandler): () => void {
  handlers.add(handler)
  return () => handlers.delete(handler)
}

/**
 * Called when the stream opens again after it broke: events sent meanwhile were lost, and
 * loads made meanwhile may have failed, so whatever is on screen should be loaded again.
 */
export function subscribeReconnect(handler: () => void): () => void {
  reconnectHandlers.add(handler)
  return () => reconnectHandlers.delete(handler)
}

/** Subscribes while the calling component is on screen. */
export function useEvents(handler: LiveHandler): void {
  let unsubscribe: (() => void) | undefined
  onMounted(() => (unsubscribe = subscribeEvents(handler)))
  onUnmounted(() => unsubscribe?.())
}

/** Reloads through `handler` whenever the stream comes back, while the component is on screen. */
export function useReconnect(handler: () => void): void {
  let unsubscribe: (() => void) | undefined
  onMounted(() => (unsubscribe = subscribeReconnect(handler)))
  onUnmounted(() => unsubscribe?.())
}

/** Calls every handler; one screen's failure must not keep the others from hearing it. */
function callAll<A extends unknown[]>(set: Set<(...args: A) => void>, ...args: A): void {
  // A copy, so a handler that unsubscribes itself does not skip the next one.
  for (const handler of [...set]) {
    try {
      handler(...args)
    } catch {
      // ignored: see above
    }
  }
}

function dispatch(data: string): void {
  let event: LiveEvent
  try {
    event = JSON.parse(data) as LiveEvent
  } catch {
    return
  }
  if (!event || typeof event !== 'object') return
  callAll(handlers, event)
}

/** Asks for the status now, e.g. right after a print that the server says has failed. */
export async function refreshStatus(): Promise<void> {
  try {
    appState.status = await api.status()
  } catch {
    // The previous status stays; the API client has already updated `online`.
  }
}

/** Takes a stream that went quiet for good for broken: closed and connected again. */
function checkStream(live: LiveState): void {
  const es = live.es
  if (!es || Date.now() - live.lastSign < DEAD_STREAM_MS) return
  es.onerror?.(new Event('error'))
}

/** One status poll; then the next, 10 s after this one began, or soon while offline. */
async function pollStatus(live: LiveState): Promise<void> {
  const began = Date.now()
  live.silence = setTimeout(() => {
    live.silence = null
    appState.online = false
  }, SILENT_POLL_MS)
  try {
    appState.status = await api.status()
  } catch {
    // The previous status stays; the API client has already updated `online`.
    if (!live.stopped) checkStream(live)
  } finally {
    if (live.silence) clearTimeout(live.silence)
    live.silence = null
  }
  if (live.stopped) return
  const wait = appState.online ? Math.max(0, POLL_MS - (Date.now() - began)) : RECOVERY_POLL_MS
  live.poll = setTimeout(() => {
    live.poll = null
    void pollStatus(live)
  }, wait)
}

function connect(live: LiveState): void {
  const session = appState.session
  if (live.stopped || !session) return
  let opened = false
  const es = new EventSource('/api/events?token=' + encodeURIComponent(session.token))
  live.es = es
  live.lastSign = Date.now()
  es.onopen = () => {
    opened = true
    live.lastSign = Date.now()
    live.backoff = FIRST_DELAY_MS
    const wasOnline = appState.online
    appState.online = true
    if (live.broken) {
      live.broken = false
      // Coming back from offline, the watch on `online` has told the screens already.
      if (wasOnline) callAll(reconnectHandlers)
    }
  }
  es.onmessage = (msg: MessageEvent<string>) => {
    live.lastSign = Date.now()
    dispatch(msg.data)
  }
  es.onerror = () => {
    // The browser's own reconnection is never used: it does not back off and would keep
    // a dead token knocking.
    es.close()
    if (live.es === es) live.es = null
    if (live.stopped) return
    live.broken = true
    appState.online = false
    if (opened) live.backoff = FIRST_DELAY_MS
    live.retry = setTimeout(() => {
      live.retry = null
      connect(live)
    }, live.backoff)
    live.backoff = nextDelay(live.backoff)
  }
}

export function startLive(): void {
  stopLive()
  const live: LiveState = {
    stopped: false,
    es: null,
    retry: null,
    poll: null,
    silence: null,
    backoff: FIRST_DELAY_MS,
    broken: false,
    lastSign: Date.now(),
    // Back from offline, whatever brought it back: loads made meanwhile may have failed and
    // events sent meanwhile may be lost, so the screens load what they show again.
    stopWatch: watch(
      () => appState.online,
      (online, was) => {
        if (online && !was && !live.stopped) callAll(reconnectHandlers)
      },
      { flush: 'sync' },
    ),
  }
  current = live
  void pollStatus(live)
  connect(live)
}

export function stopLive(): void {
  const live = current
  if (!live) return
  live.stopped = true
  live.es?.close()
  live.es = null
  live.stopWatch()
  if (live.retry) clearTimeout(live.retry)
  if (live.poll) clearTimeout(live.poll)
  if (live.silence) clearTimeout(live.silence)
  live.retry = live.poll = live.silence = null
  current = null
}
