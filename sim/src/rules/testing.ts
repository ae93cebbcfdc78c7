// Helpers for the rule tests: a stand-in with a fixed clock and signed-in callers.
import { HttpError } from '../http/errors.ts'
import { Pos } from '../pos.ts'
import type { SeedOptions } from '../seed/index.ts'
import { callerOf, signIn, type Caller } from './auth.ts'

export const NOW = new Date('2026-05-01T12:00:00Z')

export function demoPos(options: SeedOptions = {}): Pos {
  return new Pos(() => NOW, options)
}

export const PINS = { cashier: '1111', waiter: '2222', cashierRu: '3333', manager: '9999' }

export function callerFor(pos: Pos, pin: string): Caller {
  return callerOf(pos, signIn(pos, pin).token)
}

/** The refusal a call ends with, or undefined when it goes through. */
export function refusal(
  run: () => unknown,
): { status: number; code?: string; message: string } | undefined {
  try {
    run()
    return undefined
  } catch (err) {
    if (!(err instanceof HttpError)) throw err
    return { status: err.status, message: err.message, ...(err.code ? { code: err.code } : {}) }
  }
}
