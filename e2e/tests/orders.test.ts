// A cashier's order: floor → free table → items with and without modifiers → send → void with
// a manager's PIN → bill, while a second station watches its floor follow the event stream.
import assert from 'node:assert/strict'
import { test } from 'node:test'
import type { Page } from 'playwright-core'
import { NARROW, screenshot, WIDE } from '../lib/browser.ts'
import { confirmByManager } from '../lib/cashier.ts'
import { stationBench } from '../lib/fixture.ts'

const bench = stationBench({ reset: 'once' })

const toast = (page: Page, text: string) => page.locator('.toast', { hasText: text }).waitFor()
/** The floor card of one table, found by the exact name on its badge. */
const card = (page: Page, tableName: string) =>
  page
    .locator('.oc')
    .filter({ has: page.locator('.nm', { hasText: new RegExp(`^${tableName}$`) }) })
const line = (page: Page, name: string) => page.locator('.check .row', { hasText: name })

test('floor in both modes, narrow and wide', async () => {
  for (const viewport of [WIDE, NARROW]) {
    const tag = `${viewport.width}x${viewport.height}`
    const page = await bench.signedIn('1111', viewport)
    await page.locator('.oc').first().waitFor()
    await screenshot(page, `floor-orders-${tag}`)
    await page.locator('[data-test=new-order]').click() // a new order starts on the hall map
    await page.locator('.tc').first().waitFor()
    await screenshot(page, `floor-hall-${tag}`)
    await page.context().close()
  }
})

test('a cashier takes, sends, voids and bills an order', async () => {
  const watcher = await bench.signedIn('3333', WIDE, 'frozen')
  const page = await bench.signedIn('1111')
  await page.locator('[data-test=new-order]').click()
  const free = page.locator('.tc:not(.busy)').first()
  const tableName = (await free.locator('.name').textContent())!.trim()
  await free.click()
  await page.locator('.title', { hasText: tableName }).waitFor()

  // A plain item goes on at once; one with a required group asks first.
  await page.locator('.mc', { hasText: 'Tandir non' }).click()
  await line(page, 'Tandir non').waitFor()
  await page.locator('.mc', { hasText: "To'y oshi" }).click()
  const dialog = page.locator('.dlg')
  const addButton = dialog.locator('button.primary')
  assert.equal(await addButton.isDisabled(), true, 'a required group blocks adding')
  await dialog.locator('.opt', { hasText: 'Oddiy' }).click()
  await dialog.locator('input.field').fill('  piyozsiz  ')
  await dialog.locator('button[aria-label="+"]').click()
  await screenshot(page, 'modifier-dialog-1366x820')
  await addButton.click()
  const osh = line(page, "To'y oshi")
  await osh.waitFor()
  assert.match((await osh.textContent())!, /2×[\s\S]*! piyozsiz/)

  // An unsent line can be taken off again.
  await page.locator('.mc', { hasText: 'Kompot' }).first().click()
  await line(page, 'Kompot').waitFor()
  await line(page, 'Kompot').locator('[data-test=delete-line]').click()
  await line(page, 'Kompot').waitFor({ state: 'detached' })

  await page.locator('[data-test=send]').click()
  await toast(page, 'Yuborildi ✓')
  await page.locator('.check .rh', { hasText: '1-YUBORISH' }).waitFor()

  // The other station's floor follows the event stream, its own timers frozen.
  await card(watcher, tableName).locator('.ln', { hasText: "To'y oshi" }).waitFor()

  // Voiding a sent line needs a manager.
  await line(page, 'Tandir non').click()
  await page.locator('.dlg .opt', { hasText: 'Mehmon voz kechdi' }).click()
  await page.locator('.dlg button.danger').click()
  await confirmByManager(page)
  await toast(page, 'Bekor qilindi')
  await page.locator('.check .row.voided', { hasText: 'Mehmon voz kechdi' }).waitFor()
  await screenshot(page, 'table-1366x820')

  await page.locator('[data-test=bill]').click()
  await toast(page, 'Hisob chiqarildi')

  await page.locator('[data-test=back]').click()
  await card(page, tableName).locator('.ln', { hasText: "To'y oshi" }).waitFor()
  await page.context().close()
  await watcher.context().close()
})

test('the narrow table screen keeps menu and check behind tabs', async () => {
  const page = await bench.signedIn('1111', NARROW)
  await page.locator('.oc').first().click()
  await page.locator('.mc').first().waitFor()
  await screenshot(page, 'table-menu-600x900')
  await page.locator('[data-test=check-tab]').click()
  await page.locator('.check .row').first().waitFor()
  await screenshot(page, 'table-check-600x900')
  await page.context().close()
})
