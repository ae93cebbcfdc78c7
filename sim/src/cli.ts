// The stand-in's command line: --port N (0 picks a free port) and --host ADDRESS.
export interface CliOptions {
  port: number
  host: string
}

export const DEFAULT_PORT = 8250
export const DEFAULT_HOST = '127.0.0.1'

export function parseArgs(argv: string[]): CliOptions | { error: string } {
  const options: CliOptions = { port: DEFAULT_PORT, host: DEFAULT_HOST }
  for (let i = 0; i < argv.length; i++) {
    const arg = argv[i] as string
    const [name, inline] = arg.includes('=') ? arg.split(/=(.*)/s, 2) : [arg, undefined]
    const value = () => inline ?? argv[++i]
    if (name === '--port' || name === '-p') {
      const raw = value()
      if (raw === undefined || !/^\d{1,5}$/.test(raw) || Number(raw) > 65535) {
        return { error: `--port needs a number from 0 to 65535, got ${raw ?? 'nothing'}` }
      }
      options.port = Number(raw)
    } else if (name === '--host') {
      const raw = value()
      if (!raw) return { error: '--host needs an address' }
      options.host = raw
    } else {
      return { error: `unknown argument: ${arg}` }
    }
  }
  return options
}
