// Closing checks and table actions, as a cashier does them: a whole check paid by card and
// cash with change while a second station watches, lines split off and paid, move, merge,
// transfer, discount and guests with a manager's PIN, and a payment the POS server first fails.
import assert from 'node:assert/strict'
import { test } from 'node:test'
import type { Page } from 'playwright-core'
import { NARROW, screenshot, WIDE } from '../lib/browser.ts'
import { confirmByManager, sizeTag } from '../lib/cashier.ts'
import { stationBench, type Viewport } from '../lib/fixture.ts'

const bench = stationBench()

/** The floor card of one table, found by the exact name on its badge. */
const card = (page: Page, tableName: string) =>
  page
    .locator('.oc')
    .filter({ has: page.locator('.nm', { hasText: new RegExp(`^${tableName}$`) }) })
const toast = (page: Page, text: string | RegExp) =>
  page.locator('.toast', { hasText: text }).waitFor()
const line = (page: Page, name: string) => page.locator('.check .row', { hasText: name })
const drawer = (page: Page) => page.locator('.drw')
const sheet = (page: Page) => page.locator('.dlg')

/** Opens a table from the floor's order cards; on a narrow screen shows its check. */
async function openTable(page: Page, tableName: string, viewport: Viewport = WIDE) {
  await card(page, tableName).click()
  await page.locator('.title', { hasText: tableName }).waitFor()
  if (viewport.width < 720) await page.locator('[data-test=check-tab]').click()
  await page.locator('.check .row').first().waitFor()
}

async function typeAmount(page: Page, digits: string) {
  await drawer(page).locator('.numpad .key', { hasText: 'C' }).click()
  await page.keyboard.type(digits)
}

async function action(page: Page, kind: string) {
  await page.locator('[data-test=actions]').click()
  await sheet(page).locator(`[data-act=${kind}]`).click()
}

interface Logged {
  method: string
  path: string
  status: number
  body: unknown
}
async function calls(method: string, path: string): Promise<Logged[]> {
  const log = (await bench.sim.control('GET', '/_sim/requests')) as { items: Logged[] }
  return log.items.filter((r) => r.method === method && r.path === path)
}

async function tableView(tableId: string) {
  return (await (
    await fetch(`${bench.sim.url}/api/tables/${tableId}`, {
      headers: { Authorization: `Bearer ${await token()}` },
    })
  ).json()) as { check: unknown; items: { name: string; qty: number; voidedAt?: string }[] }
}
async function token(): Promise<string> {
  const res = await fetch(`${bench.sim.url}/api/session`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ pin: '1111' }),
  })
  return ((await res.json()) as { token: string }).token
}

test('a whole check paid by card, then cash with change; another station sees the table free', async () => {
  const watcher = await bench.signedIn('3333', WIDE, 'frozen')
  await card(watcher, '2').waitFor()
  const page = await bench.signedIn('1111')
  await openTable(page, '2')
  await page.locator('[data-test=pay]').click()

  await drawer(page).locator('[data-test=method-CARD]').click()
  await typeAmount(page, '50000')
  await drawer(page).locator('[data-test=split-part]').click()
  await drawer(page).locator('[data-test=part]', { hasText: 'Karta' }).waitFor()
  await drawer(page).locator('[data-test=method-CASH]').click()
  // The second quick amount is the due rounded up to 10,000: cash handed over with change.
  await drawer(page).locator('[data-test=quick]').nth(1).click()
  const change = (await drawer(page).locator('[data-test=change]').textContent())!.trim()
  assert.match(change, /^Qaytim: [\d ]+$/)
  await screenshot(page, 'pay-dialog-1366x820')

  await drawer(page).locator('[data-test=close-check]').click()
  // The change stays in large type until the cashier taps; then the floor.
  const changeScreen = page.locator('[data-test=change-screen]')
  await changeScreen.waitFor()
  assert.equal(
    `Qaytim: ${(await changeScreen.locator('[data-test=change-amount]').textContent())!.trim()}`,
    change,
  )
  await changeScreen.click()
  await page.locator('.oc').first().waitFor()
  assert.equal(await card(page, '2').count(), 0, 'the paid table has left the open orders')
  await card(watcher, '2').waitFor({ state: 'detached' })

  const paid = await calls('POST', '/api/tables/z2/pay')
  assert.equal(paid.length, 1)
  const { payments } = paid[0]!.body as { payments: { method: string; amount: number }[] }
  assert.deepEqual(
    payments.map((p) => p.method),
    ['CARD', 'CASH'],
  )
  assert.equal(payments[0]!.amount, 50_000)
  await page.context().close()
  await watcher.context().close()
})

test('two lines split off and paid; the rest stays on the table', async () => {
  const page = await bench.signedIn('1111')
  await openTable(page, '9')
  await action(page, 'split')
  const picker = sheet(page)
  // Voided lines are not offered.
  assert.equal(await picker.locator('.ln', { hasText: 'Olivye' }).count(), 0)
  await picker.locator('.ln', { hasText: 'Yunon salati' }).click()
  await picker.locator('.ln', { hasText: 'Tandir non' }).locator('[aria-label="+"]').click()
  // 34,000 + 5,000 so'm with the hall's 10 % service.
  await picker.locator('[data-test=selected-sum]', { hasText: 'Tanlandi: 42 900' }).waitFor()
  await screenshot(page, 'line-picker-1366x820')
  await picker.locator('[data-test=next]').click()

  await drawer(page).locator('[data-test=to-pay]', { hasText: '42 900' }).waitFor()
  // The drawer says it pays a split, and which lines.
  await drawer(page).locator('.head .title', { hasText: "Ajratilgan chek to'lovi" }).waitFor()
  assert.deepEqual(await drawer(page).locator('[data-test=split-lines] li').allTextContents(), [
    '1 × Yunon salati',
    '1 × Tandir non',
  ])
  await screenshot(page, 'split-pay-1366x820')
  await drawer(page).locator('[data-test=close-check]').click()
  await toast(page, 'Ajratilgan chek yopildi')
  await line(page, 'Tandir non').waitFor()
  assert.equal(await line(page, 'Yunon salati').count(), 0)
  assert.match((await line(page, 'Tandir non').textContent())!, /2×/)
  const split = await calls('POST', '/api/tables/z9/split-pay')
  assert.equal(split.length, 1)
  assert.deepEqual((split[0]!.body as { payments: unknown }).payments, [
    { method: 'CASH', amount: 42_900 },
  ])
  await page.context().close()
})

test('guests, a discount above 10 %, transfer, merge and move, with the manager where asked', async () => {
  const page = await bench.signedIn('1111')
  await openTable(page, '5')

  await page.locator('[data-test=guests]').click()
  await drawer(page).locator('[data-count="6"]').click()
  await toast(page, 'Bajarildi')
  await page.locator('[data-test=guests]', { hasText: '6' }).waitFor()

  await action(page, 'discount')
  await sheet(page).locator('.chip', { hasText: '15%' }).click()
  await sheet(page).locator('[data-test=confirm]').click()
  await confirmByManager(page)
  await toast(page, 'Bajarildi')
  await page.locator('.totals', { hasText: 'Chegirma 15%' }).waitFor()

  await action(page, 'transfer')
  await sheet(page).locator('.ln', { hasText: 'Kola' }).locator('[aria-label="+"]').click()
  await sheet(page).locator('[data-test=next]').click()
  await sheet(page).locator('[data-table=z3]').waitFor()
  await screenshot(page, 'table-picker-1366x820')
  await sheet(page).locator('[data-table=z3]').click()
  await confirmByManager(page)
  await toast(page, "Ko'chirildi")
  await line(page, 'Kola').filter({ hasText: '1×' }).waitFor()
  assert.deepEqual(
    (await tableView('z3')).items.map((l) => [l.name, l.qty]),
    [['Kola (0,5 l)', 1]],
  )

  await action(page, 'merge')
  await sheet(page).locator('[data-table=z3]').click()
  await confirmByManager(page)
  await toast(page, 'Bajarildi')
  await line(page, 'Kola').nth(1).waitFor()
  assert.equal((await tableView('z3')).check, null, 'the merged table is free')

  await action(page, 'move')
  // Move goes to free tables only and needs no manager.
  assert.equal(await sheet(page).locator('[data-table=z9]').count(), 0)
  await sheet(page).locator('[data-table=z4]').click()
  await toast(page, 'Bajarildi')
  await card(page, '4').waitFor()
  assert.equal(await card(page, '5').count(), 0)
  await page.context().close()
})

test('a payment the POS server fails keeps the dialog and its parts; one payment goes through', async () => {
  const page = await bench.signedIn('1111')
  await openTable(page, '2')
  await page.locator('[data-test=pay]').click()
  await drawer(page).locator('[data-test=method-ONLINE]').click()
  await typeAmount(page, '20000')
  await drawer(page).locator('[data-test=split-part]').click()
  await drawer(page).locator('[data-test=method-CASH]').click()
  const entry = await drawer(page).locator('.numpad .display').textContent()

  await bench.sim.control('POST', '/_sim/fail-next', { status: 500, path: '/api/tables/z2/pay' })
  await drawer(page).locator('[data-test=close-check]').click()
  await toast(page, 'Sinov xatosi 500')
  assert.equal(await drawer(page).locator('[data-test=part]', { hasText: 'Onlayn' }).count(), 1)
  assert.equal(await drawer(page).locator('.numpad .display').textContent(), entry)

  // While the retry is on its way, a second tap sends nothing more.
  await bench.sim.control('POST', '/_sim/delay', { ms: 1500 })
  await drawer(page).locator('[data-test=close-check]').dblclick()
  await toast(page, 'Stol yopildi')
  await bench.sim.control('POST', '/_sim/delay', { ms: 0 })
  assert.deepEqual(
    (await calls('POST', '/api/tables/z2/pay')).map((r) => r.status),
    [500, 200],
  )
  await page.context().close()
})

test('a waiter who may print the bill sees neither payment nor split', async () => {
  const page = await bench.signedIn('2222')
  await openTable(page, '2')
  await page.locator('[data-test=bill]').waitFor()
  assert.equal(await page.locator('[data-test=pay]').count(), 0)
  await page.locator('[data-test=actions]').click()
  await sheet(page).locator('[data-act=move]').waitFor()
  assert.equal(await sheet(page).locator('[data-act=split]').count(), 0)
  await page.context().close()
})

test('the dialogs on a narrow screen', async () => {
  const page = await bench.signedIn('1111', NARROW)
  await openTable(page, '9', NARROW)
  await page.locator('[data-test=actions]').click()
  await sheet(page).locator('[data-act=split]').waitFor()
  await screenshot(page, `actions-dialog-${sizeTag(NARROW)}`)
  await sheet(page).locator('[data-act=transfer]').click()
  await sheet(page).locator('.ln', { hasText: 'Medovik' }).click()
  await sheet(page).locator('.ln', { hasText: "To'y oshi" }).locator('[aria-label="+"]').click()
  await screenshot(page, `line-picker-${sizeTag(NARROW)}`)
  await sheet(page).locator('[data-test=next]').click()
  await sheet(page).locator('[data-table]').first().waitFor()
  await screenshot(page, `table-picker-${sizeTag(NARROW)}`)
  await sheet(page).locator('.x').click()

  await page.locator('[data-test=pay]').click()
  await drawer(page).locator('[data-test=method-CARD]').click()
  await typeAmount(page, '100000')
  await drawer(page).locator('[data-test=split-part]').click()
  await drawer(page).locator('[data-test=quick]').last().click()
  await drawer(page).locator('[data-test=change]').waitFor()
  await screenshot(page, `pay-dialog-${sizeTag(NARROW)}`)
  await page.context().close()

  const wide = await bench.signedIn('1111')
  await openTable(wide, '9')
  await wide.locator('[data-test=actions]').click()
  await sheet(wide).locator('[data-act=split]').waitFor()
  await screenshot(wide, `actions-dialog-${sizeTag(WIDE)}`)
  await wide.context().close()
})
