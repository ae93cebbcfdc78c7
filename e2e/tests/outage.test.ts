// A POS server that goes silent without closing anything (its host switched off, its cable
// pulled), staged by a relay between the launcher and the stand-in that stops passing bytes
// and later lets them go on. What the cashier sees: offline soon, a tapped action saying that
// it waits, and on the server's return the station online again with the screen current and
// nothing done twice.
import assert from 'node:assert/strict'
import { describe, test } from 'node:test'
import { screenshot, tapPin, WIDE } from '../lib/browser.ts'
import { stationBench } from '../lib/fixture.ts'

const bench = stationBench({ reset: 'never', relay: true })

/** Milliseconds since `start`. */
const since = (start: number) => Date.now() - start

describe('a POS server that goes silent', () => {
  test('offline within 15 s, a waiting "Hisob", then online within 5 s, current, once', async () => {
    await bench.sim.control('POST', '/_sim/reset')
    const page = await (await bench.browser.newContext({ viewport: WIDE })).newPage()
    page.setDefaultTimeout(30_000)
    await page.goto(bench.station.url)
    await tapPin(page, '1111')
    await page.locator('.oc .nm', { hasText: /^2$/ }).click()
    await page.locator('.title', { hasText: 'Stol 2' }).waitFor()
    await page.locator('[data-test=bill]').waitFor()
    const pill = page.locator('[data-test=offline-pill]')
    assert.equal(await pill.count(), 0, 'online before the outage')
    await bench.sim.control('DELETE', '/_sim/requests')

    bench.relay.freeze()
    const frozenAt = Date.now()
    await pill.waitFor()
    const toOffline = since(frozenAt)
    console.log(`offline ${toOffline} ms after the POS server went silent`)
    assert.ok(toOffline <= 15_000, `offline after ${toOffline} ms`)

    // The bill waits for the POS server; the cashier is told so, and the screen stays usable.
    await page.locator('[data-test=bill]').click()
    const waiting = page.locator('[data-test=bill] [data-test=waiting]')
    await waiting.waitFor()
    assert.equal(await waiting.textContent(), 'Kassa serveri javob kutilmoqda…')
    assert.ok(await page.locator('[data-test=pay]').isEnabled(), 'paying is still open')
    await screenshot(page, 'outage-bill-waiting-1366x820')

    // Meanwhile another station adds a dish to the same table and sends it to the kitchen,
    // directly on the POS server.
    const other = await posSession()
    const added = await other('POST', '/api/tables/z2/items', {
      items: [{ menuItemId: 'tandir-non', qty: 1, comment: '', modifiers: [] }],
    })
    assert.ok(added.ok, 'the POS server itself answers')
    assert.ok((await other('POST', '/api/tables/z2/send')).ok)

    bench.relay.thaw()
    const thawedAt = Date.now()
    await pill.waitFor({ state: 'detached' })
    const toOnline = since(thawedAt)
    console.log(`online ${toOnline} ms after the POS server came back`)
    assert.ok(toOnline <= 5_000, `online after ${toOnline} ms`)

    await page.locator('.toast', { hasText: 'Hisob chiqarildi' }).waitFor()
    await waiting.waitFor({ state: 'detached' })
    // The screen shows what the POS server holds now, the other station's dish among it.
    const served = (await (await other('GET', '/api/tables/z2')).json()) as { total: number }
    await page
      .locator('[data-test=total]', { hasText: formatSum(served.total) })
      .waitFor({ timeout: 10_000 })
    await screenshot(page, 'outage-back-online-1366x820')

    const bills = (await bench.sim.requests()).filter(
      (r) => r.method === 'POST' && r.path === '/api/tables/z2/bill',
    )
    assert.equal(bills.length, 1, 'the bill reached the POS server once')
    await page.context().close()
  })
})

/** A session of another station, straight to the stand-in. */
async function posSession() {
  const res = await fetch(bench.sim.url + '/api/session', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ pin: '9999' }),
  })
  const { token } = (await res.json()) as { token: string }
  return (method: string, path: string, body?: unknown) =>
    fetch(bench.sim.url + path, {
      method,
      headers: {
        Authorization: `Bearer ${token}`,
        ...(body === undefined ? {} : { 'Content-Type': 'application/json' }),
      },
      body: body === undefined ? undefined : JSON.stringify(body),
    })
}

/** A sum in minor units as the station shows it: whole so'm in groups of three. */
function formatSum(minor: number): string {
  return String(Math.round(minor / 100)).replace(/\B(?=(\d{3})+(?!\d))/g, ' ')
}
