// Sign-in, session, auto-lock and the settings dialog, through the launcher to the stand-in.
import assert from 'node:assert/strict'
import { describe, test } from 'node:test'
import type { Page } from 'playwright-core'
import { NARROW, screenshot, tapPin, WIDE } from '../lib/browser.ts'
import { startSim } from '../lib/sim.ts'
import { startFront } from '../lib/station.ts'
import { installClock, runClock } from '../lib/clock.ts'
import { stationBench } from '../lib/fixture.ts'

const CASHIER = { pin: '1111', name: 'Dilnoza Karimova' }

const bench = stationBench()

async function openPage(viewport = WIDE, fakeClock = false): Promise<Page> {
  const context = await bench.browser.newContext({ viewport })
  const page = await context.newPage()
  if (fakeClock) await installClock(page)
  await page.goto(bench.station.url)
  await page.locator('.pin .keys').waitFor()
  return page
}

const header = (page: Page) => page.locator('header.bar')

async function signIn(page: Page): Promise<void> {
  await tapPin(page, CASHIER.pin)
  await header(page).getByText(CASHIER.name).waitFor()
}

describe('PIN sign-in', () => {
  test('a wrong PIN shows the message, shakes and clears; the right one signs in; reload keeps it', async () => {
    const page = await openPage()
    await screenshot(page, 'pin-1366x820')
    await tapPin(page, '5555')
    await page.locator('.dots.shake').waitFor()
    const error = await page.locator('.pin .error').textContent()
    assert.ok(error && error.trim().length > 0, 'the server message shows under the dots')
    assert.equal(await page.locator('.pdot.filled').count(), 0, 'the digits are cleared')

    await page.locator('.pin .keys button', { hasText: '1' }).first().click()
    assert.equal(await page.locator('.pin .error').textContent(), '', 'a key clears the message')
    await tapPin(page, '111')
    await header(page).getByText(CASHIER.name).waitFor()
    await screenshot(page, 'signed-in-1366x820')

    await page.reload()
    await header(page).getByText(CASHIER.name).waitFor()
    assert.equal(await page.locator('.pin').count(), 0)
    await page.context().close()
  })

  test('the narrow PIN screen has no picture pane and fits the keypad', async () => {
    const page = await openPage(NARROW)
    assert.equal(await page.locator('.picture').count(), 0)
    const pad = await page.locator('.pin .keys').boundingBox()
    assert.ok(pad && pad.y + pad.height <= NARROW.height, 'the keypad is on screen')
    await screenshot(page, 'pin-600x900')
    await page.context().close()
  })
})

describe('settings', () => {
  test('seven quick taps on the logo open them; Russian changes the PIN screen at once', async () => {
    const page = await openPage()
    const logo = page.locator('button[aria-label=Tormo]')
    for (let i = 0; i < 6; i++) await logo.click()
    assert.equal(await page.locator('.dlg').count(), 0, 'six taps are not enough')
    await logo.click()
    const dialog = page.locator('.dlg')
    await dialog.getByText('Sozlamalar').waitFor()
    await dialog.getByText('Aloqa bor').waitFor()
    await screenshot(page, 'settings-1366x820')

    await dialog.locator('[data-lang=ru]').click()
    await dialog.getByText('Настройки').waitFor()
    assert.equal(await page.locator('.pin .hint').textContent(), 'Введите PIN-код')
    await dialog.locator('button.x').click()
    await page.locator('.dlg').waitFor({ state: 'detached' })

    await page.reload()
    assert.equal(await page.locator('.pin .hint').textContent(), 'Введите PIN-код', 'remembered')
    await page.context().close()
  })
})

describe('session end', () => {
  test('60 s without a tap or key locks the station and ends the session on the server', async () => {
    const page = await openPage(WIDE, true)
    await signIn(page)
    await page.mouse.move(200, 400) // movement alone keeps nobody signed in
    await runClock(page, 59_000)
    await header(page).waitFor()
    await page.mouse.click(600, 500) // a tap at 59 s restarts the full minute
    await runClock(page, 59_000)
    await header(page).waitFor()
    await runClock(page, 1_000)
    await page.locator('.pin .keys').waitFor()
    // The station does not wait for the answer, so the request may land a moment later.
    await bench.sim.waitForRequest('DELETE', '/api/session')
    await page.context().close()
  })

  test('a rejected token returns to the PIN screen without a toast', async () => {
    const page = await openPage(WIDE, true)
    await signIn(page)
    await bench.sim.control('POST', '/_sim/expire-sessions')
    await runClock(page, 10_000) // the next status poll meets the 401
    await page.locator('.pin .keys').waitFor()
    assert.equal(await page.locator('.toast').count(), 0)
    await page.context().close()
  })
})

describe('connection loss', () => {
  test('a stopped POS server shows the offline pill; an unreachable station the red dot', async () => {
    const ownSim = await startSim()
    const ownStation = await startFront(ownSim.url)
    const page = await (await bench.browser.newContext({ viewport: WIDE })).newPage()
    try {
      await page.goto(ownStation.url)
      await signIn(page)
      assert.equal(await page.locator('[data-test=offline-pill]').count(), 0)
      await ownSim.stop()
      await page.locator('[data-test=offline-pill]').waitFor()
      await screenshot(page, 'offline-1366x820')

      // With nothing answering at all, the PIN screen's dot turns red.
      await page.route('**/api/**', (route) => route.abort())
      await page.route('**/healthz', (route) => route.abort())
      await page.locator('[data-test=lock]').click()
      await page.locator('[data-test=status-dot].off').waitFor()
      await tapPin(page, '1111')
      await page.locator('.pin .error', { hasText: 'Kassa serveri javob bermadi' }).waitFor()
    } finally {
      await page.context().close()
      await ownStation.stop()
      await ownSim.stop()
    }
  })
})
