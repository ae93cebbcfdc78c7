// A till's day: open the shift with counted cash, take a payment, X report, refund with a
// manager's PIN, close with the counted cash (Z report); a shift closed on another station
// meanwhile; and a failing printer's job retried from the header of two stations.
import assert from 'node:assert/strict'
import { test } from 'node:test'
import type { Page } from 'playwright-core'
import { NARROW, screenshot, WIDE } from '../lib/browser.ts'
import { countTaps } from '../lib/cashier.ts'
import { runClock } from '../lib/clock.ts'
import { stationBench } from '../lib/fixture.ts'

const bench = stationBench()

/** Calls the stand-in's API directly, as another station would. */
async function posCall(method: string, path: string, body?: unknown, pin = '1111') {
  const session = await fetch(bench.sim.url + '/api/session', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ pin }),
  })
  const { token } = (await session.json()) as { token: string }
  const res = await fetch(bench.sim.url + path, {
    method,
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  })
  return { status: res.status, data: (await res.json()) as Record<string, unknown> }
}

const toast = (page: Page, text: string, bad = false) =>
  page.locator(bad ? '.toast.bad' : '.toast:not(.bad)', { hasText: text }).waitFor()
const drawer = (page: Page) => page.locator('.drw')
const cashier = (page: Page) => page.locator('[data-test=cashier]')
const sent = async (method: string, pattern: RegExp) =>
  (await bench.sim.requests()).filter((r) => r.method === method && pattern.test(r.path)).length

/** Waits for the drawer's slide and any other animation to end, so a picture shows the rest. */
const settled = (page: Page) =>
  page.waitForFunction(() => document.getAnimations().every((a) => a.playState !== 'running'))

/** Screenshots of the page at both sizes, back at the wide size afterwards. */
async function bothSizes(page: Page, name: string): Promise<void> {
  await settled(page)
  await screenshot(page, `${name}-1366x820`)
  await page.setViewportSize(NARROW)
  await screenshot(page, `${name}-600x900`)
  await page.setViewportSize(WIDE)
}

test('open, pay, X report, refund with a manager, close with counted cash', async () => {
  await bench.sim.control('POST', '/_sim/reset', { shiftOpen: false })
  const page = await bench.signedIn('1111')
  await cashier(page).getByText('Smena ochilmagan').waitFor()

  // With no shift the server refuses payment, and the dialog says what to do.
  const refused = await posCall('POST', '/api/tables/z2/pay', {
    payments: [{ method: 'CASH', amount: 1_000_000 }],
  })
  assert.equal(refused.status, 409)
  // The pay dialog says so too, and leads to the shift dialog.
  await page
    .locator('.oc')
    .filter({ has: page.locator('.nm', { hasText: /^2$/ }) })
    .click()
  await page.locator('[data-test=pay]').click()
  await page.locator('[data-test=shift-closed-hint]').waitFor()
  assert.equal(await page.locator('[data-test=close-check]').isDisabled(), true)
  await bothSizes(page, 'pay-no-shift')
  await page.locator('[data-test=hint-open-shift]').click()
  await page.locator('[data-test=open-shift]').waitFor()
  await drawer(page).last().locator('.x').click()
  await drawer(page).locator('.foot .btn.ghost').click()
  await page.locator('[data-test=back]').click()
  await cashier(page).click()
  await drawer(page).getByText("Smena yopiq. To'lov qabul qilish uchun smenani oching.").waitFor()
  await page.keyboard.type('500000')
  await drawer(page).locator('.display', { hasText: '500 000' }).waitFor()
  await bothSizes(page, 'shift-none')
  await drawer(page).locator('[data-test=open-shift]').click()
  await toast(page, 'Smena ochildi')
  await drawer(page).locator('[data-test=row-openingCash]', { hasText: '500 000' }).waitFor()
  await cashier(page)
    .getByText(/Smena: \d\d\.\d\d \d\d:\d\d/)
    .waitFor()

  // A payment taken meanwhile shows in the X report's figures.
  const view = await posCall('GET', '/api/tables/z2')
  const total = view.data.total as number
  const paid = await posCall('POST', '/api/tables/z2/pay', {
    payments: [{ method: 'CASH', amount: Math.ceil(total / 100) }],
  })
  assert.equal(paid.status, 200)
  await drawer(page).locator('[data-test=x-report]').click()
  await toast(page, 'X-hisobot chiqarildi')
  await drawer(page).locator('[data-test=row-checks]', { hasText: '1' }).waitFor()

  // Opened again, the dialog lists the closed check.
  await drawer(page).locator('.x').click()
  await drawer(page).waitFor({ state: 'detached' })
  const taps = await countTaps(page)
  await cashier(page).click()
  const row = drawer(page).locator('[data-test=closed-check]')
  await row.waitFor()
  assert.match((await row.textContent())!, /#\d+ · 2 · \d\d:\d\d/)
  await bothSizes(page, 'shift-open')

  await row.getByRole('button', { name: 'Qaytarish' }).click()
  const form = drawer(page).locator('[data-test=refund-form]')
  await form.waitFor()
  assert.equal(await row.count(), 0, 'the form takes the place of the list')
  await form.locator('[data-test=refund-preset]', { hasText: 'Sifat' }).click()
  await bothSizes(page, 'shift-refund')
  await form.locator('[data-test=refund-confirm]').click()
  const prompt = page.locator('.dlg', { hasText: "Menejer tasdig'i" })
  await prompt.waitFor()
  for (const d of '9999') await prompt.locator('button', { hasText: new RegExp(`^${d}$`) }).click()
  await prompt.locator('button.primary').click()
  await toast(page, 'Chek qaytarildi')
  const refundTaps = await taps.taken()
  console.log(`taps: refund ${refundTaps}`)
  assert.ok(refundTaps <= 10, `a refund takes ${refundTaps} taps`)
  const refundBody = (await bench.sim.requests()).find((r) => /\/refund$/.test(r.path))?.body
  assert.deepEqual(refundBody, { reason: 'Sifat', managerPin: '' })
  await row.getByText('Qaytarilgan').waitFor()
  await drawer(page).locator('[data-test=row-refunds]').waitFor()
  assert.equal(await sent('POST', /^\/api\/checks\/.+\/refund$/), 2, 'one try, one with the PIN')

  // Closing: the pad starts at the expected cash; 5,000 short shows as the difference.
  await drawer(page).locator('[data-test=close-shift]').click()
  await drawer(page).locator('[data-test=counted]', { hasText: '500 000' }).waitFor()
  await drawer(page)
    .locator('[data-test=cash-diff]', { hasText: /^Farq0$/ })
    .waitFor()
  for (let i = 0; i < 6; i++) await page.keyboard.press('Backspace')
  await page.keyboard.type('495000')
  await drawer(page).locator('[data-test=cash-diff]', { hasText: 'Farq\u22125 000' }).waitFor()
  await bothSizes(page, 'shift-closing')
  // Tables are still open: the close is asked once more, and its figures stay on screen.
  const open = (await posCall('GET', '/api/shift')).data.report as { openChecks: number }
  assert.ok(open.openChecks > 0)
  await drawer(page).locator('[data-test=z-report]').click()
  await drawer(page)
    .locator('[data-test=z-open-tables]', { hasText: `Ochiq stollar qoladi: ${open.openChecks}` })
    .waitFor()
  assert.equal(await sent('POST', /^\/api\/shift\/close$/), 0, 'not closed before the answer')
  await bothSizes(page, 'shift-close-open-tables')
  await drawer(page).locator('[data-test=z-report]', { hasText: 'Ha, yopish' }).click()
  await toast(page, 'Smena yopildi')
  await drawer(page).locator('[data-test=z-diff]', { hasText: 'Farq\u22125 000' }).waitFor()
  await drawer(page)
    .locator('[data-test=z-open-left]', { hasText: String(open.openChecks) })
    .waitFor()
  await bothSizes(page, 'shift-closed-summary')
  await drawer(page).locator('[data-test=z-done]').click()
  await drawer(page).waitFor({ state: 'detached' })
  await cashier(page).getByText('Smena ochilmagan').waitFor()
  assert.equal(await sent('POST', /^\/api\/shift\/close$/), 1)
  assert.equal(
    ((await bench.sim.control('GET', '/_sim/state')) as { shiftOpen: boolean }).shiftOpen,
    false,
  )
  await page.context().close()
})

test('a shift closed on another station meanwhile: a clear message, no second close', async () => {
  const page = await bench.signedIn('3333') // Russian
  await cashier(page).click()
  await drawer(page).locator('[data-test=close-shift]').click()
  const closed = await posCall('POST', '/api/shift/close', { cash: 3_000_000 })
  assert.equal(closed.status, 200)
  await drawer(page).locator('[data-test=z-report]').click()
  await drawer(page).locator('[data-test=z-open-tables]').waitFor() // tables are still open
  await drawer(page).locator('[data-test=z-report]').click()
  await toast(page, 'уже закрыта', true) // the server answers a Russian cashier in Russian
  await drawer(page).getByText('Смена закрыта. Откройте смену, чтобы принимать оплату.').waitFor()
  assert.equal(await drawer(page).locator('[data-test=z-report]').count(), 0)
  await settled(page)
  await screenshot(page, 'shift-closed-elsewhere-1366x820')
  await page.context().close()
})

test('a failed print: retried from the header until the printer is back, on two stations', async () => {
  const page = await bench.signedIn('1111', WIDE, 'frozen')
  const other = await bench.signedIn('3333', NARROW, 'frozen')
  const printButton = (p: Page) => p.locator('header.bar .tool.print')

  await bench.sim.control('POST', '/_sim/printer', { failing: true })
  await page
    .locator('.oc')
    .filter({ has: page.locator('.nm', { hasText: /^2$/ }) })
    .click()
  await page.locator('[data-test=bill]').click()
  await toast(page, 'printer javob bermadi', true)
  // This station asks for the status at once; the other one hears at its next poll.
  await printButton(page).waitFor()
  await runClock(other, 10_000)
  await printButton(other).waitFor()
  await screenshot(page, 'header-print-failed-1366x820')
  await screenshot(other, 'header-print-failed-600x900')

  await printButton(page).click()
  await toast(page, 'Printer hali ham javob bermayapti', true)
  await runClock(page, 10_000)
  await printButton(page).waitFor()

  await bench.sim.control('POST', '/_sim/printer', { failing: false })
  await printButton(page).click()
  await toast(page, 'Qayta bosish ✓')
  await printButton(page).waitFor({ state: 'detached' }) // printed: no second retry is offered
  await runClock(other, 10_000)
  await printButton(other).waitFor({ state: 'detached' })
  assert.equal(await sent('POST', /^\/api\/print-jobs\/.+\/retry$/), 2)
  await page.context().close()
  await other.context().close()
})
