import { onMounted, onUnmounted } from 'vue'
import type { LiveEvent } from 'tormo-contract'
import { api } from '../api/api'
import { appState } from '../state/appState'
import { FIRST_DELAY_MS, nextDelay } from './backoff'

export type LiveHandler = (event: LiveEvent) => void

const POLL_MS = 10000

interface LiveState {
  stopped: boolean
  es: EventSource | null
  retry: ReturnType<typeof setTimeout> | null
  poll: ReturnType<typeof setInterval> | null
  backoff: number
  /** A connection attempt failed since the stream was last open. */
  broken: boolean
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
export async function pollStatus(): Promise<void> {
  try {
    appState.status = await api.status()
  } catch {
    // The previous status stays; the API client has already updated `online`.
  }
}

function connect(live: LiveState): void {
  const session = appState.session
  if (live.stopped || !session) return
  let opened = false
  const es = new EventSource('/api/events?token=' + encodeURIComponent(session.token))
  live.es = es
  es.onopen = () => {
    opened = true
    live.backoff = FIRST_DELAY_MS
    appState.online = true
    if (live.broken) {
      live.broken = false
      callAll(reconnectHandlers)
    }
  }
  es.onmessage = (msg: MessageEvent<string>) => dispatch(msg.data)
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
    backoff: FIRST_DELAY_MS,
    broken: false,
  }
  current = live
  void pollStatus()
  live.poll = setInterval(() => void pollStatus(), POLL_MS)
  connect(live)
}

export function stopLive(): void {
  const live = current
  if (!live) return
  live.stopped = true
  live.es?.close()
  live.es = null
  if (live.retry) clearTimeout(live.retry)
  if (live.poll) clearInterval(live.poll)
  live.retry = live.poll = null
  current = null
}
