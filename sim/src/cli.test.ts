import { expect, test } from 'vitest'
import { parseArgs } from './cli.ts'

test.each([
  [[], { port: 8250, host: '127.0.0.1' }],
  [['--port', '0'], { port: 0, host: '127.0.0.1' }],
  [['--port=9000', '--host', '0.0.0.0'], { port: 9000, host: '0.0.0.0' }],
  [['-p', '65535'], { port: 65535, host: '127.0.0.1' }],
])('%j gives %j', (argv, expected) => {
  expect(parseArgs(argv)).toEqual(expected)
})

test.each([
  [['--port']],
  [['--port', '65536']],
  [['--port', '-1']],
  [['--port', 'x']],
  [['--verbose']],
])('%j is refused', (argv) => {
  expect(parseArgs(argv)).toEqual({ error: expect.any(String) })
})
