// Every answer the station reads, as the stand-in gives it, fits the record's check in the
// contract package: the web app refuses an answer that does not, so a stand-in drifting from
// the contract would show up here and not as a format error on the demo till.
import { afterAll, beforeAll, describe, expect, test } from 'vitest'
import * as checks from 'tormo-contract/checks'
import type { Floor, Menu } from 'tormo-contract'
import { startSim, type RunningSim } from './server.ts'

let sim: RunningSim
let token = ''

async function call(method: string, path: string, body?: unknown): Promise<unknown> {
  const res = await fetch(sim.url + path, {
    method,
    headers: {
      ...(token ? { Authorization: `Bearer ${token}` } : {}),
      ...(body === undefined ? {} : { 'Content-Type': 'application/json; charset=utf-8' }),
    },
    ...(body === undefined ? {} : { body: JSON.stringify(body) }),
  })
  expect(res.status, `${method} ${path}`).toBeLessThan(300)
  return res.json()
}

/** The issues of an answer that does not fit, by field path; none when it fits. */
function misfits(schema: Parameters<typeof checks.readRecord>[0], answer: unknown): string[] {
  const result = checks.safeParse(schema, answer)
  if (result.success) return []
  return result.issues.map((i) => `${checks.getDotPath(i) ?? '(root)'}: ${i.message}`)
}

beforeAll(async () => {
  sim = await startSim({ port: 0, logError: () => {} })
})
afterAll(() => sim.close())

describe('answers fit their records', () => {
  test('signing in gives a session', async () => {
    const session = await call('POST', '/api/session', { pin: '1111' })
    expect(misfits(checks.SessionSchema, session)).toEqual([])
    token = (session as { token: string }).token
  })

  test.each([
    ['/healthz', checks.HealthSchema],
    ['/api/appearance', checks.AppearanceSchema],
    ['/api/status', checks.StationStatusSchema],
    ['/api/floor', checks.FloorSchema],
    ['/api/menu', checks.MenuSchema],
    ['/api/online', checks.OnlineOrdersAnswerSchema],
    ['/api/online/aggregators', checks.AggregatorsAnswerSchema],
    ['/api/guests?phone=998901234567', checks.GuestSchema],
    ['/api/guests/g-aziz', checks.GuestDetailSchema],
    ['/api/loyalty', checks.LoyaltyStatusSchema],
    ['/api/loyalty/guests?phone=998901234567', checks.LoyaltyGuestSchema],
    ['/api/shift', checks.ShiftAnswerSchema],
    ['/api/checks/closed', checks.ClosedChecksAnswerSchema],
  ] as const)('GET %s', async (path, schema) => {
    expect(misfits(schema, await call('GET', path))).toEqual([])
  })

  test('every table of the floor, free or busy, as the table screen reads it', async () => {
    const floor = (await call('GET', '/api/floor')) as Floor
    for (const t of floor.tables ?? []) {
      const path = `/api/tables/${encodeURIComponent(t.id)}`
      expect(misfits(checks.TableViewSchema, await call('GET', path)), path).toEqual([])
    }
  })

  test('a check taken from its first line to its payment, and the shift it lands in', async () => {
    const floor = (await call('GET', '/api/floor')) as Floor
    const free = (floor.tables ?? []).find((t) => !t.checkId)!
    const menu = (await call('GET', '/api/menu')) as Menu
    const dish = (menu.items ?? []).find((i) => !i.stopped && !i.groups?.length)!
    const path = `/api/tables/${encodeURIComponent(free.id)}`
    const line = { menuItemId: dish.id, qty: 2, comment: '', modifiers: [] }
    const steps: [string, unknown, Parameters<typeof checks.readRecord>[0]][] = [
      ['/items', { items: [line] }, checks.TableViewSchema],
      ['/send', {}, checks.TableViewSchema],
      ['/bill', {}, checks.BillAnswerSchema],
      ['/pay', { payments: [{ method: 'CASH', amount: 10_000_000 }] }, checks.PayResultSchema],
    ]
    for (const [step, body, schema] of steps)
      expect(misfits(schema, await call('POST', path + step, body)), step).toEqual([])
    for (const [step, schema] of [
      ['/x', checks.ShiftAnswerSchema],
      ['/close', checks.ShiftAnswerSchema],
      ['/open', checks.ShiftAnswerSchema],
    ] as const)
      expect(misfits(schema, await call('POST', '/api/shift' + step, { cash: 0 })), step).toEqual(
        [],
      )
  })
})
