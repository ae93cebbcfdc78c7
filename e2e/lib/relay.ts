import { createServer, connect, type Server, type Socket } from 'node:net'

/**
 * A TCP relay between the station and the stand-in that can go silent as a POS server does
 * when its host is switched off or its cable pulled: frozen, it stops passing bytes either way
 * but keeps every connection open, and takes new connections without passing anything on them
 * either. Thawed, everything held goes on where it stopped.
 */
export interface Relay {
  url: string
  freeze(): void
  thaw(): void
  /**
   * Other outages, for measuring: "reset" resets every connection, now and from now on;
   * "refuse" closes everything and listens no more; "hang" passes on, from now on, only the
   * head and the first byte of each answer, then nothing more (a server hung mid-answer).
   */
  fail(how: 'reset' | 'refuse' | 'hang'): void
  stop(): Promise<void>
}

export async function startRelay(targetPort: number): Promise<Relay> {
  const sockets = new Set<Socket>()
  let frozen = false
  let failing: 'reset' | 'hang' | null = null
  const hold = (socket: Socket) => {
    sockets.add(socket)
    socket.on('close', () => sockets.delete(socket))
    socket.on('error', () => socket.destroy())
    if (frozen) socket.pause()
  }
  // Bytes are passed on by hand, not piped: a pipe resumes its source by itself.
  const join = (from: Socket, to: Socket) => {
    from.on('data', (bytes) => to.write(bytes))
    from.on('end', () => to.end())
    from.on('close', () => to.destroy())
  }
  /**
   * Passes the POS server's bytes on; once hung, only the head of the next answer and one byte
   * more, then nothing (an event stream's next events hold no head: they stop at once).
   */
  const joinAnswers = (from: Socket, to: Socket) => {
    let seen = Buffer.alloc(0)
    let stuck = false
    from.on('data', (bytes) => {
      if (failing !== 'hang') return void to.write(bytes)
      if (stuck) return
      seen = Buffer.concat([seen, bytes])
      const end = seen.indexOf('\r\n\r\n')
      if (end < 0 || seen.length < end + 5) return
      to.write(seen.subarray(0, end + 5))
      stuck = true
    })
    from.on('end', () => failing !== 'hang' && to.end())
    from.on('close', () => failing !== 'hang' && to.destroy())
  }
  const server: Server = createServer((page) => {
    if (failing === 'reset') {
      page.on('error', () => {})
      page.once('data', () => page.resetAndDestroy())
      return
    }
    const pos = connect(targetPort, '127.0.0.1')
    hold(page)
    hold(pos)
    join(page, pos)
    joinAnswers(pos, page)
  })
  server.listen(0, '127.0.0.1')
  await new Promise((resolve) => server.once('listening', resolve))
  const { port } = server.address() as { port: number }
  return {
    url: `http://127.0.0.1:${port}`,
    freeze: () => {
      frozen = true
      for (const s of sockets) s.pause()
    },
    thaw: () => {
      frozen = false
      for (const s of sockets) s.resume()
    },
    fail: (how) => {
      if (how === 'refuse') server.close()
      else failing = how
      if (how === 'hang') return
      for (const s of sockets) {
        if (how === 'reset') s.resetAndDestroy()
        else s.destroy()
      }
    },
    stop: async () => {
      for (const s of sockets) s.destroy()
      await new Promise((resolve) => server.close(resolve))
    },
  }
}
