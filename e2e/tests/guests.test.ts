// Guests and loyalty on the table screen: find a guest by phone and attach, create one, see
// the card and detach; link the loyalty service, spend part of a balance with a manager's PIN,
// apply, see the check change, apply again and remove; and the service down or failing.
import assert from 'node:assert/strict'
import { mkdirSync } from 'node:fs'
import { join } from 'node:path'
import { test } from 'node:test'
import type { Page } from 'playwright-core'
import { NARROW, SHOTS_DIR, tapPin, WIDE } from '../lib/browser.ts'
import { sizeTag } from '../lib/cashier.ts'
import { stationBench } from '../lib/fixture.ts'

const bench = stationBench()

/** A screenshot with the drawer already slid in (animations run to their end). */
async function shot(page: Page, name: string): Promise<void> {
  mkdirSync(SHOTS_DIR, { recursive: true })
  const path = join(SHOTS_DIR, `${name}.png`)
  await page.screenshot({ path, animations: 'disabled' })
  console.log(`screenshot: ${path}`)
}

/** From the floor to the check of a table with an open check. */
async function openCheck(page: Page, tableName: string): Promise<void> {
  await page
    .locator('.oc')
    .filter({ has: page.locator('.nm', { hasText: new RegExp(`^${tableName}$`) }) })
    .click()
  await page.locator('.title b', { hasText: new RegExp(` ${tableName}$`) }).waitFor()
  if ((page.viewportSize()?.width ?? 0) < 720) await page.locator('[data-test=check-tab]').click()
}

/** Signed in with the PIN, on the check of the table. */
async function atTable(tableName: string, viewport = WIDE, pin = '1111'): Promise<Page> {
  const page = await (await bench.browser.newContext({ viewport })).newPage()
  await page.goto(bench.station.url)
  await tapPin(page, pin)
  await openCheck(page, tableName)
  return page
}

const drawer = (page: Page, title: string) =>
  page.locator('.drw').filter({ has: page.locator('.head .title', { hasText: title }) })
const toast = (page: Page, text: string) => page.locator('.toast', { hasText: text }).waitFor()
const total = async (page: Page) =>
  (await page.locator('[data-test=total]').textContent())?.trim() ?? ''

/** Taps digits on the drawer's number pad. */
async function tapDigits(page: Page, digits: string): Promise<void> {
  for (const d of digits) await page.locator('.drw .numpad .key', { hasText: d }).click()
}

/** Types a name on the on-screen keyboard, switching alphabets as the letters need. */
async function tapName(page: Page, name: string): Promise<void> {
  const pad = page.locator('.drw .textpad')
  for (const ch of name) {
    if (ch === ' ') {
      await pad.locator('.key', { hasText: '␣' }).click()
      continue
    }
    const cyrillic = /[а-яёўқғҳ]/i.test(ch)
    const shown = (await pad.locator('.bottom .key').first().textContent())?.trim()
    if ((shown === 'АБВ') === cyrillic) await pad.locator('.bottom .key').first().click()
    await pad
      .locator('.row:not(.bottom) .key')
      .filter({ hasText: new RegExp(`^${ch}$`) })
      .click()
  }
}

test('a known guest is found by phone, attached, shown on the card and detached', async () => {
  for (const viewport of [WIDE, NARROW]) {
    await bench.sim.control('POST', '/_sim/reset')
    const page = await atTable('2', viewport)
    const guestButton = page.locator('[data-test=guest]')
    assert.match((await guestButton.textContent())!, /Mehmon/)
    await guestButton.click()
    const attach = drawer(page, 'Mehmonni biriktirish')
    await attach.waitFor()
    await shot(page, `guest-attach-empty-${sizeTag(viewport)}`)

    await tapDigits(page, '90123456')
    assert.match((await attach.locator('[data-test=phone-box]').textContent())!, /90 123 45 6/)
    await tapDigits(page, '79') // the tenth digit is refused
    const found = attach.locator('[data-test=found-guest]')
    await found.waitFor()
    assert.match((await found.textContent())!, /Aziz Rahimov[\s\S]*Keshbek: 48 251[\s\S]*Oltin/)
    await shot(page, `guest-attach-found-${sizeTag(viewport)}`)
    await attach.locator('[data-test=attach]').click()
    await toast(page, 'Mehmon biriktirildi')
    await attach.waitFor({ state: 'detached' })
    await guestButton.filter({ hasText: 'Aziz Rahimov' }).waitFor()
    await shot(page, `table-guest-${sizeTag(viewport)}`)

    await guestButton.click()
    const card = drawer(page, 'Mehmon').filter({ has: page.locator('[data-test=guest-card]') })
    await card.waitFor()
    assert.equal(await card.locator('[data-test=tier]').textContent(), 'Status: Oltin')
    assert.equal(await card.locator('[data-test=type]').textContent(), 'Turi: Doimiy mijoz')
    assert.equal(await card.locator('[data-test=cashback]').textContent(), 'Keshbek: 48 251')
    assert.match((await card.textContent())!, /27 ta buyurtma[\s\S]*OLDINGI BUYURTMALAR/)
    assert.equal(await card.locator('.order').count(), 3)
    await shot(page, `guest-card-${sizeTag(viewport)}`)

    // Detaching keeps the drawer open; the attach drawer takes the card's place.
    await card.locator('[data-test=detach]').click()
    await drawer(page, 'Mehmonni biriktirish').waitFor()
    await guestButton.filter({ hasText: 'Mehmon' }).waitFor()
    await page.context().close()
  }
})

test('a new guest is created by name, on a landline number too, with a warning', async () => {
  const page = await atTable('9')
  await page.locator('[data-test=guest]').click()
  const attach = drawer(page, 'Mehmonni biriktirish')
  await tapDigits(page, '712345678')
  await attach.locator('[data-test=phone-not-mobile]').waitFor()
  await attach.getByText("Mehmon topilmadi — ismini yozib qo'shing").waitFor()
  await shot(page, 'guest-attach-landline-1366x820')
  const lookups = (await bench.sim.requests()).filter((r) => r.path.startsWith('/api/guests'))
  assert.deepEqual(
    lookups.map((r) => r.path),
    ['/api/guests?phone=998712345678'],
    'a number outside the mobile codes is looked up all the same',
  )

  const create = attach.locator('[data-test=create]')
  assert.equal(await create.isDisabled(), true, 'no name yet')
  await tapName(page, 'Ali Valiyev ')
  assert.equal(await attach.locator('[data-test=name-box]').textContent(), 'Ali Valiyev |')
  await shot(page, 'guest-attach-new-1366x820')
  await create.click()
  await toast(page, 'Mehmon biriktirildi')
  await page.locator('[data-test=guest]', { hasText: 'Ali Valiyev' }).waitFor()
  const created = (await bench.sim.requests()).find(
    (r) => r.method === 'POST' && r.path === '/api/guests',
  )
  assert.equal(created?.status, 200)
  assert.deepEqual(created?.body, { phone: '998712345678', name: 'Ali Valiyev' })
  await page.context().close()
})

test('Russian: a guest named in Cyrillic, the card in Russian', async () => {
  const page = await atTable('A3', NARROW, '3333') // the Russian-speaking cashier
  await page.locator('[data-test=guest]', { hasText: 'Гость' }).click()
  const attach = drawer(page, 'Привязать гостя')
  await tapDigits(page, '901112244')
  await attach.getByText('Гость не найден').waitFor()
  await tapName(page, 'Ольга Ким')
  await shot(page, 'guest-attach-new-ru-600x900')
  await attach.locator('[data-test=create]').click()
  await page.locator('[data-test=guest]', { hasText: 'Ольга Ким' }).click()
  const card = drawer(page, 'Гость').filter({ has: page.locator('[data-test=guest-card]') })
  await card.waitFor()
  assert.equal(await card.locator('[data-test=type]').textContent(), 'Тип: Касса')
  assert.match((await card.textContent())!, /Кешбэк: 0[\s\S]*0 заказов[\s\S]*Заказов пока нет/)
  await shot(page, 'guest-card-ru-600x900')
  await page.context().close()
})

test('loyalty: link, find the guest, spend with a manager PIN, apply, re-apply, remove', async () => {
  await bench.sim.control('POST', '/_sim/loyalty', { connected: false })
  const page = await atTable('2')
  const full = await total(page)

  // Malika is the check's guest, so the drawer looks her up by herself once linked.
  await page.locator('[data-test=guest]').click()
  await tapDigits(page, '935551122')
  await page.locator('.drw [data-test=attach]').click()
  await page.locator('[data-test=guest]', { hasText: 'Malika Yusupova' }).waitFor()

  await page.locator('[data-test=loyalty]').click()
  const loyalty = drawer(page, 'Velmora')
  const connect = loyalty.locator('[data-test=connect]')
  await loyalty.locator('[data-test=loyalty-connect]').waitFor()
  assert.equal(await connect.isDisabled(), true)
  await shot(page, 'loyalty-connect-1366x820')
  const fields = loyalty.locator('[data-test=loyalty-connect] input')
  await fields.nth(0).fill('8300')
  await fields.nth(1).fill('000000')
  await connect.click()
  await toast(page, "Kod noto'g'ri")
  assert.equal(await fields.nth(1).inputValue(), '000000', 'a refused link keeps the fields')
  await fields.nth(1).fill('482916')
  await connect.click()
  await toast(page, 'Velmora ulandi')

  const guest = loyalty.locator('[data-test=loyalty-guest]')
  await guest.waitFor()
  assert.match(
    (await guest.textContent())!,
    /Malika Yusupova[\s\S]*Keshbek: 12 400[\s\S]*Bonus: 5 000/,
  )
  const apply = loyalty.locator('[data-test=loyalty-apply]')
  await loyalty.locator('[data-test=spend] input').fill('12400.01')
  await loyalty.getByText("Balansdan ko'p").waitFor()
  assert.equal(await apply.isDisabled(), true)
  await loyalty.locator('[data-test=spend] input').fill('2000')
  assert.equal(await apply.isDisabled(), true, 'a spend waits for the manager PIN')
  await loyalty.locator('[data-test=manager-pin] input').fill('9999')
  await shot(page, 'loyalty-spend-1366x820')
  await apply.click()
  const result = loyalty.locator('[data-test=loyalty-result]')
  await result.waitFor()
  assert.match((await result.textContent())!, /Chegirma[\s\S]*Balansdan\s*−2 000[\s\S]*Yig'iladi/)
  await loyalty.getByText("Sovg'a taomi menyuda topilmadi").waitFor()
  await loyalty.locator('[data-test=loyalty-remove]').waitFor() // the check now carries it
  await shot(page, 'loyalty-applied-1366x820')
  await loyalty.locator('[data-test=loyalty-done]').click()
  await loyalty.waitFor({ state: 'detached' })
  const discounted = await total(page)
  assert.notEqual(discounted, full, 'the totals follow the applied bonus')

  // A new dish changes the check: the notice asks to apply again or remove.
  await page.locator('.mc', { hasText: 'Tandir non' }).first().click()
  const notice = page.getByText("Chek o'zgardi: bonusni qayta qo'llang yoki olib tashlang")
  await notice.waitFor()
  await page.locator('[data-test=send]').click()
  await toast(page, 'Yuborildi')
  await shot(page, 'loyalty-check-changed-1366x820')

  await page.locator('[data-test=loyalty]').click()
  await guest.waitFor()
  // The spend starts at the balance; this time nothing is spent.
  await loyalty.locator('[data-test=spend] input').fill('')
  await apply.click()
  await result.waitFor()
  await loyalty.locator('[data-test=loyalty-done]').click()
  await notice.waitFor({ state: 'detached' })
  const applies = (await bench.sim.requests()).filter(
    (r) => r.method === 'POST' && r.path === '/api/tables/z2/loyalty' && r.status === 200,
  )
  assert.equal(applies.length, 2, 'one tap, one apply')

  await page.locator('[data-test=loyalty]').click()
  await loyalty.locator('[data-test=loyalty-remove]').click()
  await loyalty.waitFor({ state: 'detached' })
  await page.locator('.totals').getByText('Chegirma').waitFor({ state: 'detached' })
  assert.notEqual(await total(page), discounted)
  await page.context().close()
})

test('loyalty down, failing or slow: the drawer says so and the check stays', async () => {
  const page = await atTable('2', NARROW)
  const before = await total(page)
  const loyalty = drawer(page, 'Velmora')

  // Slow: the status is held back, and the drawer shows it is waiting.
  let release = () => {}
  await page.route('**/api/loyalty', async (route) => {
    await new Promise<void>((r) => (release = r))
    await route.continue()
  })
  await page.locator('[data-test=loyalty]').click()
  await loyalty.locator('.spinner').waitFor()
  await shot(page, 'loyalty-loading-600x900')
  await loyalty.locator('.foot button', { hasText: 'Bekor' }).waitFor()
  release()
  await loyalty.locator('[data-test=loyalty-apply]').waitFor()
  await page.unroute('**/api/loyalty')
  await loyalty.locator('.head .x').click()

  await bench.sim.control('POST', '/_sim/loyalty', { reachable: false })
  await page.locator('[data-test=loyalty]').click()
  await loyalty.locator('[data-test=loyalty-down]').waitFor()
  assert.match(
    (await loyalty.textContent())!,
    /Velmora javob bermayapti\. Chekni to'liq narxda yopish mumkin\./,
  )
  await shot(page, 'loyalty-down-600x900')
  await loyalty.locator('.foot button', { hasText: 'Bekor' }).click()
  await loyalty.waitFor({ state: 'detached' })

  // Up when the drawer opens, down by the time of the apply; then an outright error.
  await bench.sim.control('POST', '/_sim/loyalty', { reachable: true, syncStale: true })
  await page.locator('[data-test=loyalty]').click()
  await tapDigits(page, '935551122')
  await loyalty.locator('[data-test=loyalty-guest]').waitFor()
  await loyalty.locator('[data-test=loyalty-stale]').waitFor()
  await loyalty.locator('[data-test=spend] input').fill('') // no spend: no manager PIN needed
  await shot(page, 'loyalty-stale-guest-600x900')
  await bench.sim.control('POST', '/_sim/loyalty', { reachable: false })
  await loyalty.locator('[data-test=loyalty-apply]').click()
  await toast(page, 'Velmora javob bermayapti')
  await bench.sim.control('POST', '/_sim/loyalty', { reachable: true })
  await bench.sim.control('POST', '/_sim/fail-next', {
    status: 500,
    message: 'Velmora xatosi',
    path: '/api/tables/z2/loyalty',
  })
  await loyalty.locator('[data-test=loyalty-apply]').click()
  await toast(page, 'Velmora xatosi')
  assert.equal(await loyalty.locator('[data-test=loyalty-result]').count(), 0)
  await loyalty.locator('.head .x').click()
  await page.locator('[data-test=back]').click()
  await openCheck(page, '2')
  assert.equal(await total(page), before, 'nothing was applied')
  await page.context().close()
})
