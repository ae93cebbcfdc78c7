// Starts the stand-in POS server. On success it prints one line to standard output,
//   tormo-sim listening on http://127.0.0.1:PORT
// which tests read to learn the port when they start it with --port 0.
import { parseArgs } from './cli.ts'
import { startSim } from './server.ts'

const options = parseArgs(process.argv.slice(2))
if ('error' in options) {
  process.stderr.write(
    `tormo-sim: ${options.error}\nusage: npm run sim -- [--port N] [--host ADDRESS]\n`,
  )
  process.exit(2)
}

try {
  const sim = await startSim(options)
  process.stdout.write(`tormo-sim listening on ${sim.url}\n`)
  const stop = () => {
    void sim.close().then(() => process.exit(0))
  }
  process.on('SIGINT', stop)
  process.on('SIGTERM', stop)
} catch (err) {
  process.stderr.write(
    `tormo-sim: cannot listen: ${err instanceof Error ? err.message : String(err)}\n`,
  )
  process.exit(1)
}
