import { spawn, type ChildProcess } from 'node:child_process'
import { once } from 'node:events'
import { createInterface } from 'node:readline'

export const repoRoot = new URL('../../', import.meta.url).pathname

/** Starts a process and waits for a line of its output that matches; gives the match. */
export async function startAndWait(
  command: string,
  args: string[],
  options: { cwd?: string; env?: NodeJS.ProcessEnv; pattern: RegExp; timeoutMs?: number },
): Promise<{ child: ChildProcess; match: RegExpMatchArray; output: () => string }> {
  const child = spawn(command, args, {
    cwd: options.cwd ?? repoRoot,
    env: options.env ?? process.env,
    stdio: ['ignore', 'pipe', 'pipe'],
    detached: true, // its own process group, so stop() ends its children too
  })
  let output = ''
  const found = new Promise<RegExpMatchArray>((resolve, reject) => {
    const timer = setTimeout(
      () => reject(new Error(`${command} did not print ${options.pattern}:\n${output}`)),
      options.timeoutMs ?? 30000,
    )
    for (const stream of [child.stdout!, child.stderr!]) {
      createInterface({ input: stream }).on('line', (line) => {
        output += line + '\n'
        const m = line.match(options.pattern)
        if (m) {
          clearTimeout(timer)
          resolve(m)
        }
      })
    }
    child.once('exit', (code) => {
      clearTimeout(timer)
      reject(new Error(`${command} exited with ${code}:\n${output}`))
    })
  })
  const match = await found
  return { child, match, output: () => output }
}

export async function stopProcess(child: ChildProcess): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return
  const exited = once(child, 'exit')
  try {
    process.kill(-child.pid!, 'SIGTERM')
  } catch {
    return
  }
  const timer = setTimeout(() => {
    try {
      process.kill(-child.pid!, 'SIGKILL')
    } catch {
      // already gone
    }
  }, 3000)
  await exited
  clearTimeout(timer)
}
