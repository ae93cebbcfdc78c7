// A burst of live events for one table, as a busy POS server sends them: 60 within moments.
// The relay holds the stream while they are sent, so the page meets them all at once, however
// the machine spreads the 60 calls; the floor reloads a handful of times and ends current.
import assert from 'node:assert/strict'
import { test } from 'node:test'
import { posClient } from '../lib/cashier.ts'
import { stationBench } from '../lib/fixture.ts'

const bench = stationBench({ relay: true })

test('60 events for one table at once: at most 4 floor reloads, and the floor current', async () => {
  const page = await bench.signedIn('1111')
  await page.locator('.oc').first().waitFor()
  const pos = await posClient(bench.sim.url)
  const floor = await pos<{ tables: { id: string; name: string; checkId?: string }[] }>(
    'GET',
    '/api/floor',
  )
  const free = floor.tables.find((t) => !t.checkId)!
  await bench.sim.control('DELETE', '/_sim/requests')

  // A change the floor has not heard of yet, then the burst; the last reload must show it.
  bench.relay.freeze()
  await pos('POST', `/api/tables/${free.id}/items`, {
    items: [{ menuItemId: 'tandir-non', qty: 1, comment: '', modifiers: [] }],
  })
  for (let i = 0; i < 60; i++)
    await bench.sim.control('POST', '/_sim/event', { kind: 'table', id: free.id })
  bench.relay.thaw()

  await page.locator('.oc .nm', { hasText: new RegExp(`^${free.name}$`) }).waitFor()
  // Settled: the count of floor loads no longer grows from one look at the log to the next.
  const floorLoads = async () =>
    (await bench.sim.requests()).filter((r) => r.method === 'GET' && r.path === '/api/floor').length
  let seen = -1
  for (let now = await floorLoads(); now !== seen; now = await floorLoads()) {
    seen = now
    await page.waitForTimeout(500)
  }
  console.log(`# floor reloads after 61 events: ${seen}`)
  assert.ok(seen >= 1 && seen <= 4, `floor reloads: ${seen}`)
  await page.context().close()
})
