// The table screen when the server misbehaves: a table answer that is not a table, a slow
// server under quick menu taps, and a bill whose printer failed.
import assert from 'node:assert/strict'
import { describe, test } from 'node:test'
import type { Page } from 'playwright-core'
import { NARROW, screenshot, WIDE } from '../lib/browser.ts'
import { sizeTag } from '../lib/cashier.ts'
import { stationBench } from '../lib/fixture.ts'

const bench = stationBench()

/** Opens a busy table from its order card on the floor. */
async function openCard(page: Page, tableName: string): Promise<void> {
  await page
    .locator('.oc')
    .filter({ has: page.locator('.nm', { hasText: new RegExp(`^${tableName}$`) }) })
    .click()
  await page.locator('[data-test=back]').waitFor()
}

const showCheck = async (page: Page) => {
  if ((page.viewportSize()?.width ?? 0) < 720) await page.locator('[data-test=check-tab]').click()
}
const showMenu = async (page: Page) => {
  if ((page.viewportSize()?.width ?? 0) < 720) await page.locator('.tabs .chip').first().click()
}
const dish = (page: Page, name: string) => page.locator('.mc', { hasText: name })
const itemPosts = async (tableId: string) =>
  (await bench.sim.requests()).filter(
    (r) => r.method === 'POST' && r.path === `/api/tables/${tableId}/items`,
  )

describe('table screen', () => {
  test('a table answer that is not a table shows the failure, takes no dish, and retries', async () => {
    for (const viewport of [WIDE, NARROW]) {
      await bench.sim.control('POST', '/_sim/reset')
      const page = await bench.signedIn('1111', viewport)
      await bench.sim.control('POST', '/_sim/fail-next', {
        status: 200,
        body: '<html><body>Bad gateway page</body></html>',
        path: '/api/tables/z5',
        count: 1,
      })
      await openCard(page, '5')
      const failed = page.locator('[data-test=table-load-failed]')
      await failed.waitFor()
      assert.match((await failed.textContent()) ?? '', /Stolni yuklab bo'lmadi/)
      assert.equal(await page.locator('[data-test=total]').count(), 0, 'no total of 0 is claimed')
      assert.equal(await page.getByText("Taom tanlang — chek bo'sh").count(), 0)
      await screenshot(page, `table-load-failed-${sizeTag(viewport)}`)

      await bench.sim.control('DELETE', '/_sim/requests')
      await showMenu(page)
      await dish(page, 'Tandir non').click({ force: true })
      await showCheck(page)
      await page.locator('[data-test=reload-table]').click()
      await failed.waitFor({ state: 'detached' })
      await page.locator('.row', { hasText: 'Tandir non' }).first().waitFor()
      assert.equal((await itemPosts('z5')).length, 0, 'the tap on the unloaded table sent nothing')
      await page.context().close()
    }
  })

  test('quick taps on a slow server show at once and join one follow-up request', async () => {
    for (const viewport of [WIDE, NARROW]) {
      await bench.sim.control('POST', '/_sim/reset')
      const page = await bench.signedIn('1111', viewport)
      await openCard(page, '5')
      await showCheck(page)
      await page.locator('.row').first().waitFor()
      await bench.sim.control('POST', '/_sim/delay', { ms: 2500 })
      await bench.sim.control('DELETE', '/_sim/requests')
      await showMenu(page)
      for (let i = 0; i < 3; i++) await dish(page, 'Tandir non').click()
      // Still on its way: the card shows the taps taken; the check shows the pending line.
      assert.equal(
        await dish(page, 'Tandir non').locator('[data-test=tap-count]').textContent(),
        '3',
      )
      await showCheck(page)
      await page.locator('[data-test=pending-line]', { hasText: '3×' }).waitFor()
      await screenshot(page, `menu-taps-pending-${sizeTag(viewport)}`)

      await page.locator('[data-test=pending-line]').waitFor({ state: 'detached' })
      await bench.sim.control('POST', '/_sim/delay', { ms: 0 })
      const posts = await itemPosts('z5')
      const qtys = posts.map((p) => (p.body as { items: { qty: number }[] }).items[0]!.qty)
      assert.deepEqual(qtys, [1, 2], 'one request for the first tap, one for the two behind it')
      const unsent = page.locator('.row:not(.sent)', { hasText: 'Tandir non' })
      // A reload started by the first line's event may answer after the second line's view.
      await unsent.nth(1).waitFor()
      assert.deepEqual(await unsent.locator('.qty').allTextContents(), ['1×', '2×'])
      await page.context().close()
    }
  })

  test('a bill the printer failed says so, and its retry stays quiet after success', async () => {
    const page = await bench.signedIn('1111', WIDE)
    await openCard(page, '5')
    await page.locator('.title b', { hasText: 'Stol 5' }).waitFor()
    await bench.sim.control('POST', '/_sim/printer', { failing: true })
    await page.locator('[data-test=bill]').click()
    const toast = page.locator('.toast')
    await toast.filter({ hasText: 'printer javob bermadi' }).waitFor()
    assert.equal(await toast.getByText('Hisob chiqarildi').count(), 0)
    // The retry is offered with the message, without waiting for the status poll.
    await page.locator('[data-test=failed-print]').waitFor()

    await bench.sim.control('POST', '/_sim/printer', { failing: false })
    // Every toast shown from here on, in order (each one is a new element).
    await page.evaluate(() => {
      const w = window as unknown as { __toasts: string[] }
      w.__toasts = []
      new MutationObserver((records) => {
        for (const r of records)
          for (const n of r.addedNodes)
            if (n instanceof HTMLElement && n.classList.contains('toast'))
              w.__toasts.push(
                `${n.classList.contains('bad') ? 'bad' : 'ok'}: ${n.textContent?.trim()}`,
              )
      }).observe(document.body, { childList: true, subtree: true })
    })
    // Two taps before the first is answered: the second meets a job already on paper.
    await page.locator('[data-test=failed-print]').evaluate((b: HTMLElement) => {
      b.click()
      b.click()
    })
    await page.waitForFunction(
      () => (window as unknown as { __toasts: string[] }).__toasts.length >= 2,
    )
    const toasts = await page.evaluate(() => (window as unknown as { __toasts: string[] }).__toasts)
    assert.deepEqual(toasts, ['ok: Qayta bosish ✓', 'ok: Qayta bosish ✓'])
    await page.locator('[data-test=failed-print]').waitFor({ state: 'detached' })

    await page.locator('[data-test=bill]').click()
    await toast.filter({ hasText: 'Hisob chiqarildi' }).waitFor()
    await page.context().close()
  })
})
