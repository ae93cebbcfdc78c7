// The till when things change under the cashier: another station changes or closes the check
// while the pay drawer is open, change to hand back, the lock and a lost session in the middle
// of a payment, and a bonus left on a check while the loyalty service is down. Each flow also
// counts the cashier's taps (a key typed on the number pad counts as one tap).
import assert from 'node:assert/strict'
import { mkdirSync } from 'node:fs'
import { join } from 'node:path'
import { test } from 'node:test'
import type { Locator, Page } from 'playwright-core'
import { NARROW, SHOTS_DIR, tapPin, WIDE } from '../lib/browser.ts'
import { runClock } from '../lib/clock.ts'
import { sizeTag } from '../lib/cashier.ts'
import { stationBench } from '../lib/fixture.ts'

const bench = stationBench()

async function shot(page: Page, name: string): Promise<void> {
  mkdirSync(SHOTS_DIR, { recursive: true })
  const path = join(SHOTS_DIR, `${name}.png`)
  await page.screenshot({ path, animations: 'disabled' })
  console.log(`screenshot: ${path}`)
}

/** Every tap the cashier makes goes through here, so a flow can say what it cost. */
class Taps {
  count = 0
  constructor(private readonly page: Page) {}
  async on(target: Locator): Promise<void> {
    this.count += 1
    await target.click()
  }
  async digits(text: string): Promise<void> {
    for (const d of text) {
      this.count += 1
      await this.page.keyboard.press(d)
    }
  }
}

async function openCheck(page: Page, tableName: string): Promise<void> {
  await page
    .locator('.oc')
    .filter({ has: page.locator('.nm', { hasText: new RegExp(`^${tableName}$`) }) })
    .click()
  await page.locator('.title b', { hasText: new RegExp(` ${tableName}$`) }).waitFor()
  if ((page.viewportSize()?.width ?? 0) < 720) await page.locator('[data-test=check-tab]').click()
  await page.locator('.check .row').first().waitFor()
}

const payDrawer = (page: Page) => page.locator('.drw', { has: page.locator('[data-test=to-pay]') })
const toast = (page: Page, text: string | RegExp) =>
  page.locator('.toast', { hasText: text }).waitFor()
const som = (text: string | null) => Number((text ?? '').replace(/\D/g, ''))

/** Another station's calls, straight to the POS server. */
async function otherStation(pin: string) {
  const session = (await (
    await fetch(`${bench.sim.url}/api/session`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ pin }),
    })
  ).json()) as { token: string }
  const call = async (method: string, path: string, body?: unknown) => {
    const res = await fetch(bench.sim.url + path, {
      method,
      headers: {
        Authorization: `Bearer ${session.token}`,
        'Content-Type': 'application/json',
      },
      body: body === undefined ? undefined : JSON.stringify(body),
    })
    assert.ok(res.ok, `${method} ${path}: ${res.status}`)
    return (await res.json()) as { total: number }
  }
  return {
    addAndSend: async (tableId: string, menuItemId: string) => {
      await call('POST', `/api/tables/${tableId}/items`, {
        items: [{ menuItemId, qty: 1, comment: '', modifiers: [] }],
      })
      return (await call('POST', `/api/tables/${tableId}/send`, {})).total
    },
    payInFull: async (tableId: string) => {
      const view = await call('GET', `/api/tables/${tableId}`)
      await call('POST', `/api/tables/${tableId}/pay`, {
        payments: [{ method: 'CASH', amount: Math.ceil(view.total / 100) }],
      })
    },
  }
}

test('a line added on another station: the drawer takes the new check and keeps the part', async () => {
  for (const viewport of [WIDE, NARROW]) {
    await bench.sim.control('POST', '/_sim/reset')
    const page = await bench.signedIn('1111', viewport)
    await openCheck(page, '2')
    const taps = new Taps(page)
    await taps.on(page.locator('[data-test=pay]'))
    const drawer = payDrawer(page)
    await taps.on(drawer.locator('[data-test=method-CARD]'))
    // The first digit replaces the prefilled total: no "C" first.
    await taps.digits('50000')
    await taps.on(drawer.locator('[data-test=split-part]'))
    await drawer.locator('[data-test=part]', { hasText: '50 000' }).waitFor()

    const newTotal = (await (await otherStation('3333')).addAndSend('z2', 'tandir-non')) / 100
    await drawer.locator('[data-test=check-changed]').waitFor()
    assert.equal(som(await drawer.locator('[data-test=to-pay]').textContent()), newTotal)
    assert.equal(som(await drawer.locator('[data-test=due]').textContent()), newTotal - 50_000)
    assert.equal(som(await drawer.locator('.numpad .display').textContent()), newTotal - 50_000)
    assert.equal(await drawer.locator('[data-test=part]').count(), 1, 'the card part stays')
    await shot(page, `pay-check-changed-${sizeTag(viewport)}`)

    await taps.on(drawer.locator('[data-test=method-CASH]'))
    await taps.on(drawer.locator('[data-test=close-check]'))
    await page.locator('.oc').first().waitFor()
    const paid = (await bench.sim.requests()).filter((r) => r.path === '/api/tables/z2/pay')
    assert.deepEqual(
      paid.map((r) => r.body),
      [
        {
          payments: [
            { method: 'CARD', amount: 50_000 },
            { method: 'CASH', amount: newTotal - 50_000 },
          ],
        },
      ],
    )
    console.log(`taps: split tender (card part, rest in cash) ${taps.count}`)
    assert.ok(taps.count <= 10, `split tender took ${taps.count} taps`)
    await page.context().close()
  }
})

test('change due stays in large type until a tap; then the floor', async () => {
  for (const viewport of [WIDE, NARROW]) {
    await bench.sim.control('POST', '/_sim/reset')
    const page = await bench.signedIn('1111', viewport)
    await openCheck(page, '2')
    await page.locator('[data-test=pay]').click()
    const drawer = payDrawer(page)
    await drawer.locator('[data-test=quick]').last().click()
    const change = som(await drawer.locator('[data-test=change]').textContent())
    await drawer.locator('[data-test=close-check]').click()
    const screen = page.locator('[data-test=change-screen]')
    await screen.waitFor()
    assert.equal(som(await screen.locator('[data-test=change-amount]').textContent()), change)
    const box = await screen.locator('[data-test=change-amount]').boundingBox()
    assert.ok(box && box.height >= 64, 'the change is in large type')
    await shot(page, `change-screen-${sizeTag(viewport)}`)
    // Nothing but the cashier's tap takes it away: not the toast's time, not a live reload.
    await page.locator('.toast').waitFor({ state: 'detached' })
    assert.equal(await screen.isVisible(), true)
    await screen.click({ position: { x: 20, y: 20 } })
    await screen.waitFor({ state: 'detached' })
    await page.locator('.oc').first().waitFor()
    await page.context().close()
  }
})

test('a check paid on another station closes the open drawer and says so', async () => {
  const page = await bench.signedIn('1111', WIDE)
  await openCheck(page, '2')
  await page.locator('[data-test=pay]').click()
  await payDrawer(page).locator('[data-test=method-CARD]').click()
  await (await otherStation('3333')).payInFull('z2')
  await toast(page, 'Bu chek boshqa kassada yopildi')
  await payDrawer(page).waitFor({ state: 'detached' })
  assert.equal(
    (await bench.sim.requests()).filter((r) => r.path === '/api/tables/z2/pay').length,
    1,
  )
  await page.context().close()
})

test('the lock comes after a minute with parts entered and gives the drawer back; a 401 too', async () => {
  const page = await bench.signedIn('1111', WIDE, 'fake')
  await openCheck(page, '2')
  await page.locator('[data-test=pay]').click()
  const drawer = payDrawer(page)
  await drawer.locator('[data-test=method-ONLINE]').click()
  await page.keyboard.type('30000')
  await drawer.locator('[data-test=split-part]').click()
  await drawer.locator('[data-test=method-CASH]').click()
  await page.keyboard.type('20000')
  await runClock(page, 59_000)
  assert.equal(await page.locator('.pin').count(), 0)
  await runClock(page, 2_000)
  await page.locator('.pin').waitFor()
  const drawerAsLeft = async () => {
    await drawer.locator('[data-test=part]', { hasText: '30 000' }).waitFor()
    assert.equal(som(await drawer.locator('.numpad .display').textContent()), 20_000)
    const cash = drawer.locator('[data-test=method-CASH]')
    assert.equal(await cash.getAttribute('aria-pressed'), 'true')
  }
  await tapPin(page, '1111')
  await drawerAsLeft()

  // The server forgets the session: the next call (the status poll) is refused with 401, and
  // the PIN screen says why it is back.
  await bench.sim.control('POST', '/_sim/expire-sessions')
  await runClock(page, 11_000)
  const reason = page.locator('[data-test=sign-in-reason]')
  await reason.waitFor()
  assert.match((await reason.textContent())!, /Server sessiyani yakunladi/)
  await shot(page, 'pin-session-rejected-1366x820')
  await tapPin(page, '1111')
  await drawerAsLeft()

  // Locked again, another cashier signs in: the floor, and the drawer is gone for good.
  await runClock(page, 61_000)
  await page.locator('.pin').waitFor()
  await tapPin(page, '3333')
  await page.locator('header.bar').waitFor()
  assert.equal(await drawer.count(), 0)
  assert.equal(await page.locator('[data-test=back]').count(), 0, 'the floor, not the table')
  await page.context().close()
})

test('a bonus left on a check while the loyalty service is down can be removed, then paid', async () => {
  for (const viewport of [WIDE, NARROW]) {
    await bench.sim.control('POST', '/_sim/reset')
    const page = await bench.signedIn('1111', viewport)
    await openCheck(page, '2')
    await page.locator('[data-test=guest]').click()
    for (const d of '935551122') await page.locator('.drw .numpad .key', { hasText: d }).click()
    await page.locator('.drw [data-test=attach]').click()
    await page.locator('[data-test=guest]', { hasText: 'Malika Yusupova' }).waitFor()
    const full = som(await page.locator('[data-test=total]').textContent())

    // Spend from the balance: the field starts empty (earning needs no manager), one chip
    // spends the whole balance, the manager types the PIN.
    const taps = new Taps(page)
    await taps.on(page.locator('[data-test=loyalty]'))
    const loyalty = page.locator('.drw', { hasText: 'Velmora' })
    const spend = loyalty.locator('[data-test=spend] input')
    await spend.waitFor()
    assert.equal(await spend.inputValue(), '')
    await taps.on(loyalty.locator('[data-test=spend-whole]', { hasText: 'butun balans' }))
    assert.equal(await spend.inputValue(), '12400')
    await taps.on(loyalty.locator('[data-test=manager-pin] input'))
    await taps.digits('9999')
    await taps.on(loyalty.locator('[data-test=loyalty-apply]'))
    await loyalty.locator('[data-test=loyalty-result]').waitFor()
    await taps.on(loyalty.locator('[data-test=loyalty-done]'))
    await loyalty.waitFor({ state: 'detached' })
    console.log(`taps: loyalty spend for the check's guest ${taps.count}`)
    assert.ok(taps.count <= 9, `loyalty spend took ${taps.count} taps`)
    await page.locator('[data-test=sum-loyaltySpend]').waitFor()

    // The service goes down, and the check changes under the bonus.
    await bench.sim.control('POST', '/_sim/loyalty', { reachable: false })
    await (await otherStation('3333')).addAndSend('z2', 'tandir-non')
    await page.getByText("Chek o'zgardi: bonusni qayta qo'llang yoki olib tashlang").waitFor()
    await page.locator('[data-test=pay]').click()
    await payDrawer(page).locator('[data-test=close-check]').click()
    await toast(page, "Chek o'zgardi")
    await payDrawer(page).locator('.foot .btn.ghost').click()

    await page.locator('[data-test=loyalty]').click()
    const down = loyalty.locator('[data-test=loyalty-down]')
    await down.waitFor()
    assert.match((await down.textContent())!, /Olib tashlang/)
    assert.doesNotMatch((await down.textContent())!, /yopish mumkin/)
    await shot(page, `loyalty-down-applied-${sizeTag(viewport)}`)
    await loyalty.locator('[data-test=loyalty-remove]').click()
    await loyalty.waitFor({ state: 'detached' })
    await page.locator('[data-test=sum-loyaltySpend]').waitFor({ state: 'detached' })
    assert.ok(som(await page.locator('[data-test=total]').textContent()) > full)
    await shot(page, `loyalty-cleared-${sizeTag(viewport)}`)

    await page.locator('[data-test=pay]').click()
    await payDrawer(page).locator('[data-test=close-check]').click()
    await page.locator('.oc').first().waitFor()
    await page.context().close()
  }
})

test('tap targets of the pay and loyalty drawers are at least 48 px on a narrow screen', async () => {
  const page = await bench.signedIn('1111', NARROW)
  await openCheck(page, '2')
  await page.locator('[data-test=pay]').click()
  const drawer = payDrawer(page)
  await drawer.locator('[data-test=quick]').first().waitFor()
  const small: string[] = []
  const measure = async (buttons: Locator) => {
    for (const b of await buttons.all()) {
      const box = await b.boundingBox()
      if (box && (box.height < 48 || box.width < 48))
        small.push(`${(await b.textContent())?.trim()} ${box.width}×${box.height}`)
    }
  }
  await measure(drawer.locator('button'))
  await drawer.locator('.foot .btn.ghost').click()

  await page.locator('[data-test=loyalty]').click()
  const loyalty = page.locator('.drw', { hasText: 'Velmora' })
  await loyalty.locator('.numpad .key').first().waitFor()
  await page.keyboard.type('93')
  await loyalty.locator('[data-test=clear-phone]').waitFor()
  await measure(loyalty.locator('button'))
  assert.deepEqual(small, [])
  await page.context().close()
})
