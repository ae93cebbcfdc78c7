// At the API boundary, whatever a POS server answers: the record, checked, or the format error.
// Nothing else is thrown, and no number reaches a screen that was not in the answer where the
// record has it.
import fc from 'fast-check'
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { appState } from '../state/appState'
import { api, SessionRecord } from './api'
import { ApiError, apiRequest } from './request'

const line = { id: 'l1', qty: 2, name: 'Osh', unitPrice: 4_500_000, round: 1, addedByName: 'Ali' }
const tableView = {
  table: { id: 'z1', name: '1', hallId: 'h' },
  check: { number: '7', guests: 2, discountPct: 0 }, // a check number may be a text or a number
  items: [{ ...line, comment: '', modifiers: [{ name: 'Piyoz', quantity: 1 }] }],
  total: 9_900_000,
  discount: 0,
  discountPct: 0,
  service: 900_000,
  servicePct: 10,
  loyaltyStale: false,
}
const report = {
  shift: { number: 41, openedBy: 'Ali', openedAt: '2026-05-01T09:00:00Z', openingCash: 0 },
  stats: { checks: 3, byMethod: { CASH: 100 }, revenue: 100 },
  expectedCash: 100,
  openChecks: 1,
}

/** Each record the station reads: how it is asked for, and one answer that fits it. */
const records: [string, () => Promise<unknown>, unknown][] = [
  [
    'session',
    () => apiRequest('POST', '/api/session', { pin: '1' }, SessionRecord),
    { token: 't', perms: ['pay.accept'], lang: 'uz', name: 'Ali', staffId: '1' },
  ],
  ['status', api.status, { sync: { online: true }, failedPrints: [{ id: 'p1', kind: 'BILL' }] }],
  ['health', api.health, { ok: true, branch: 'Chilonzor' }],
  [
    'floor',
    api.floor,
    {
      halls: [{ id: 'h', name: 'Zal' }],
      tables: [
        {
          id: 'z1',
          name: '1',
          hallId: 'h',
          checkId: 'c1',
          total: 9_900_000,
          unsent: 1,
          lines: [{ qty: 2, name: 'Osh', round: 0 }],
        },
      ],
    },
  ],
  ['table', () => api.table('z1'), tableView],
  ['bill', () => api.bill('z1'), { ...tableView, print: { jobId: 'j1', status: 'PRINTED' } }],
  ['pay', () => api.pay('z1', []), { change: 100_000 }],
  [
    'menu',
    api.menu,
    {
      categories: [{ id: 'c', name: 'Milliy', sort: 1 }],
      items: [
        {
          id: 'osh',
          name: 'Osh',
          categoryId: 'c',
          price: 4_500_000,
          sort: 1,
          groups: [
            {
              id: 'g',
              name: 'Garnir',
              min: 0,
              max: 1,
              options: [{ id: 'o', name: 'Guruch', price: 800_000 }],
            },
          ],
        },
      ],
    },
  ],
  [
    'online',
    api.online,
    {
      orders: [
        {
          id: 'o1',
          mode: 'PICKUP',
          createdAt: 'x',
          items: [{ qty: 1, name: 'Osh' }],
          paid: true,
          total: 4_500_000,
        },
      ],
    },
  ],
  ['aggregators', api.aggregators, { items: [{ id: 'a', title: 'Express' }] }],
  [
    'guest',
    () => api.findGuest('998901234567'),
    { id: 'g', name: 'Aziz', phone: '998901234567', cashbackBalance: 48_250.5 },
  ],
  [
    'guest detail',
    () => api.guestDetail('g'),
    {
      name: 'Aziz',
      phone: '9989',
      cashbackBalance: 10,
      lastOrders: [
        { createdAt: 'x', origin: 'POS', channel: 'HALL', status: 'CLOSED', total: 131_000 },
      ],
    },
  ],
  [
    'loyalty status',
    api.loyaltyStatus,
    { connected: true, reachable: true, status: { syncStale: false } },
  ],
  [
    'loyalty guest',
    () => api.loyaltyGuest('998901234567'),
    { id: 'lg', firstName: 'Aziz', available: { CASHBACK: 500_000 } },
  ],
  [
    'loyalty apply',
    () => api.loyaltyApply('z1', { guestId: 'lg', managerPin: '' }),
    {
      result: { discountTotal: 100, spendTotal: 0, earn: [{ wallet: 'w', amount: 5 }] },
      available: true,
    },
  ],
  ['shift', api.shift, { report }],
  [
    'closed checks',
    api.closedChecks,
    { items: [{ id: 'cc', number: 102, table: 'A1', closedAt: 'x', paid: 25_050 }] },
  ],
]

// What a broken or newer server puts where a field should be. "1e400" is written into the
// answer's text as it stands: JSON reads it as Infinity.
const BIG = '__1e400__'
const hostile = fc.oneof(
  fc.constantFrom<unknown>(
    '13860000 UZS',
    '13860000',
    null,
    {},
    [],
    -1,
    1.5,
    2 ** 53,
    BIG,
    true,
    undefined,
  ),
  fc.jsonValue(),
)

type Path = (string | number)[]
function pathsOf(value: unknown, at: Path = []): Path[] {
  const here = [at]
  if (value === null || typeof value !== 'object') return here
  return here.concat(
    ...Object.entries(value).map(([k, v]) =>
      pathsOf(v, [...at, Array.isArray(value) ? Number(k) : k]),
    ),
  )
}
function withAt(value: unknown, path: Path, replacement: unknown): unknown {
  if (path.length === 0) return replacement
  const copy = (
    Array.isArray(value) ? [...(value as unknown[])] : { ...(value as object) }
  ) as Record<string | number, unknown>
  const [key, ...rest] = path as [string | number, ...Path]
  copy[key] = withAt(copy[key], rest, replacement)
  if (replacement === undefined && rest.length === 0) delete copy[key]
  return copy
}
function at(value: unknown, path: Path): unknown {
  return path.reduce<unknown>(
    (v, k) => (v !== null && typeof v === 'object' ? (v as Record<string, unknown>)[k] : undefined),
    value,
  )
}

/** The fitting answer with one, two or three of its fields, lists or records replaced. */
const spoiled = (sample: unknown) =>
  fc.array(fc.tuple(fc.nat(), hostile), { minLength: 1, maxLength: 3 }).map((edits) =>
    edits.reduce((v, [i, bad]) => {
      const paths = pathsOf(v)
      return withAt(v, paths[i % paths.length]!, bad)
    }, sample),
  )

const answers = (sample: unknown) => fc.oneof(spoiled(sample), fc.jsonValue(), fc.constant(sample))

let body = ''
beforeEach(() => {
  appState.session = { token: 't', perms: [], lang: 'uz', name: 'Ali', staffId: '1' }
  vi.stubGlobal('fetch', async () => new Response(body, { status: 200 }))
})
afterEach(() => vi.unstubAllGlobals())

describe.each(records)('%s', (_name, ask, sample) => {
  test('the fitting answer gives its record', async () => {
    body = JSON.stringify(sample)
    await expect(ask()).resolves.toBeTruthy()
  })

  test('any answer gives a record whose numbers all stand in the answer, or the format error', async () => {
    await fc.assert(
      fc.asyncProperty(answers(sample), async (answer) => {
        body = JSON.stringify(answer)?.replaceAll(`"${BIG}"`, '1e400') ?? ''
        const sent: unknown = body === '' ? {} : JSON.parse(body)
        let record: unknown
        try {
          record = await ask()
        } catch (e) {
          expect(e).toBeInstanceOf(ApiError)
          expect((e as ApiError).message).toBe("Javob formati noto'g'ri")
          return
        }
        for (const path of pathsOf(record)) {
          const value = at(record, path)
          if (typeof value !== 'number') continue
          expect(Number.isFinite(value), path.join('.')).toBe(true)
          expect(at(sent, path), path.join('.')).toBe(value)
        }
        // Where the record holds a number, it holds that number or nothing: never a text, null
        // or a record that the display would read as 0.
        for (const path of pathsOf(sample)) {
          if (typeof at(sample, path) !== 'number') continue
          const value = at(record, path)
          expect(value === undefined || typeof value === 'number', path.join('.')).toBe(true)
        }
      }),
      { numRuns: 150 },
    )
  })
})
