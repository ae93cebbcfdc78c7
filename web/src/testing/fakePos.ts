// A stand-in for the POS server inside component tests: answers fetch calls from queues of
// replies per "METHOD path" and records every call, so a test sees exactly what went out.
import { vi } from 'vitest'

export interface SentCall {
  key: string
  body: unknown
}

type Reply = Response | Promise<Response>

export const ok = (data: unknown): Response => Response.json(data)
export const fail = (status: number, message: string): Response =>
  Response.json({ message }, { status })

/** A reply the test releases later, to look at the screen while the request is under way. */
export function later(): { reply: Promise<Response>; release: (r: Response) => void } {
  let release: (r: Response) => void = () => {}
  const reply = new Promise<Response>((resolve) => (release = resolve))
  return { reply, release }
}

export function fakePos() {
  const calls: SentCall[] = []
  const queues = new Map<string, Reply[]>()
  vi.stubGlobal('fetch', (url: string, init: RequestInit = {}) => {
    const key = `${init.method ?? 'GET'} ${url}`
    calls.push({ key, body: init.body ? JSON.parse(init.body as string) : undefined })
    const queue = queues.get(key) ?? []
    // The last reply of a queue answers every further call, so it is handed out as a copy.
    const next = queue.length > 1 ? queue.shift() : queue[0]
    if (!next) return Promise.resolve(fail(404, `no reply for ${key}`))
    return next instanceof Response ? Promise.resolve(next.clone()) : next
  })
  return {
    /** Queues replies for one endpoint, e.g. reply('GET /api/shift', ok({ report: null })). */
    reply(key: string, ...replies: Reply[]): void {
      queues.set(key, replies)
    },
    /** The bodies sent to one endpoint, in order. */
    sent(key: string): unknown[] {
      return calls.filter((c) => c.key === key).map((c) => c.body)
    },
  }
}
