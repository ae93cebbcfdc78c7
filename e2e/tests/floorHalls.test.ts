// The floor's order grid with one hall chosen: exactly that hall's checks, however many the
// hall before it had.
import assert from 'node:assert/strict'
import { test } from 'node:test'
import { screenshot, WIDE } from '../lib/browser.ts'
import { posClient } from '../lib/cashier.ts'
import { stationBench } from '../lib/fixture.ts'

const bench = stationBench({ reset: 'never' })

interface FloorAnswer {
  halls: { id: string; name: string }[]
  tables: { name: string; hallId: string; checkId?: string }[]
}

test('a chosen hall draws its own checks and no empty frames, switched both ways', async () => {
  await bench.sim.control('POST', '/_sim/reset')
  const floor = await (await posClient(bench.sim.url))<FloorAnswer>('GET', '/api/floor')
  const openIn = (hallId: string) =>
    floor.tables.filter((t) => t.checkId && t.hallId === hallId).map((t) => t.name)
  const sizes = floor.halls.map((h) => openIn(h.id).length)
  assert.ok(new Set(sizes).size > 1, `halls of different sizes: ${sizes.join(', ')}`)

  const page = await bench.signedIn('1111', WIDE)
  await page.locator('.oc').first().waitFor()
  const names = async () => (await page.locator('.oc .nm').allTextContents()).map((n) => n.trim())
  const hallEntry = (name: string) => page.locator('.side .si', { hasText: name })

  // Largest to smallest and back, so each hall follows both a larger and a smaller one.
  const byCount = [...floor.halls].sort((a, b) => openIn(b.id).length - openIn(a.id).length)
  const order = [...byCount, ...[...byCount].reverse().slice(1)]
  for (const hall of order) {
    await hallEntry(hall.name).click()
    const expected = openIn(hall.id).sort()
    await page.waitForFunction(
      (n) => document.querySelectorAll('.oc').length === n,
      expected.length,
    )
    assert.deepEqual((await names()).sort(), expected, hall.name)
    assert.equal(await page.locator('.filler').count(), 0, `${hall.name}: no empty frames`)
  }
  await screenshot(page, 'floor-one-hall-1366x820')
  await page.context().close()
})
