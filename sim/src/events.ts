// Server-sent live events. Each event is written as one unnamed message the moment it happens
// (Node writes through at once; nothing is corked), and a comment line every 15 s keeps idle
// connections and proxies from timing the stream out.
import type { ServerResponse } from 'node:http'
import type { LiveEvent } from 'tormo-contract'

export const PING_MS = 15_000

interface Stream {
  res: ServerResponse
  token: string
  ping: NodeJS.Timeout
}

export class EventHub {
  private readonly streams = new Set<Stream>()

  constructor(private readonly pingMs = PING_MS) {}

  get size(): number {
    return this.streams.size
  }

  open(res: ServerResponse, token: string): void {
    res.writeHead(200, {
      'Content-Type': 'text/event-stream; charset=utf-8',
      'Cache-Control': 'no-cache, no-transform',
      Connection: 'keep-alive',
      'X-Accel-Buffering': 'no',
    })
    res.socket?.setNoDelay(true)
    res.write(': connected\n\n')
    const stream: Stream = {
      res,
      token,
      ping: setInterval(() => res.write(': ping\n\n'), this.pingMs),
    }
    this.streams.add(stream)
    res.on('close', () => this.forget(stream))
    // A write racing a client that has just gone must not become an unhandled error.
    res.on('error', () => this.forget(stream))
  }

  broadcast(event: LiveEvent): void {
    const message = `data: ${JSON.stringify(event)}\n\n`
    for (const stream of this.streams) stream.res.write(message)
  }

  /** Ends the streams of one session (signed out or expired). */
  closeToken(token: string): void {
    for (const stream of this.streams) if (stream.token === token) this.end(stream)
  }

  /** Ends every stream, as a restarting server or a dropped network would. */
  closeAll(): void {
    for (const stream of this.streams) this.end(stream)
  }

  private end(stream: Stream): void {
    this.forget(stream)
    stream.res.end()
  }

  private forget(stream: Stream): void {
    clearInterval(stream.ping)
    this.streams.delete(stream)
  }
}
