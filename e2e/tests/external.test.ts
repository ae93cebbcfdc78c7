// External orders: the floor's outside mode lists what waits and follows new arrivals; the
// cashier enters pickup, delivery and aggregator orders; a failed send loses nothing and a
// retry makes exactly one order; a waiter without the permission never sees the switch.
import assert from 'node:assert/strict'
import { test } from 'node:test'
import type { Page } from 'playwright-core'
import { NARROW, screenshot, WIDE } from '../lib/browser.ts'
import { countTaps, sizeTag, smallTargets } from '../lib/cashier.ts'
import { stationBench } from '../lib/fixture.ts'

const bench = stationBench()

const toast = (page: Page, text: string, bad = false) =>
  page.locator(bad ? '.toast.bad' : '.toast:not(.bad)', { hasText: text }).waitFor()
const outsideSwitch = (page: Page) => page.locator('[data-test=outside-switch]')
const card = (page: Page, text: string | RegExp) =>
  page.locator('[data-test=online-order]', { hasText: text })
const form = (page: Page) => page.locator('[data-test=external-order]')
const submit = (page: Page) => page.locator('[data-test=submit]')
const dish = (page: Page, name: string) => form(page).locator('.mc', { hasText: name }).first()
const orderPosts = async () =>
  (await bench.sim.requests()).filter((r) => r.method === 'POST' && r.path === '/api/online')

/** The stand-in's own list of external orders, as another station would read it. */
async function serverOrders(): Promise<{ number: number; mode: string; [k: string]: unknown }[]> {
  const session = await fetch(bench.sim.url + '/api/session', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ pin: '1111' }),
  })
  const { token } = (await session.json()) as { token: string }
  const res = await fetch(bench.sim.url + '/api/online', {
    headers: { Authorization: `Bearer ${token}` },
  })
  return ((await res.json()) as { orders: [] }).orders
}

const settled = (page: Page) =>
  page.waitForFunction(() => document.getAnimations().every((a) => a.playState !== 'running'))

/**
 * Screenshots of the page at both sizes, back at the wide size afterwards. On the narrow form
 * the order tab is shown, since that is where the cashier checks what goes out.
 */
async function bothSizes(page: Page, name: string, orderTab = true): Promise<void> {
  await settled(page)
  await screenshot(page, `${name}-1366x820`)
  await page.setViewportSize(NARROW)
  if (orderTab && (await form(page).count()) > 0) {
    await page.locator('[data-test=order-tab]').click()
  }
  await settled(page)
  await screenshot(page, `${name}-600x900`)
  await page.setViewportSize(WIDE)
}

async function goOutside(page: Page): Promise<void> {
  await outsideSwitch(page)
    .getByRole('button', { name: /Tashqi/ })
    .click()
  await page.locator('[data-test=online-orders]').waitFor()
}

async function openForm(page: Page): Promise<void> {
  await goOutside(page)
  await page.locator('[data-test=new-order]').click()
  await dish(page, 'Tandir non').waitFor()
}

test('outside mode lists the demo orders and follows a new one without a reload', async () => {
  const page = await bench.signedIn('1111', WIDE, 'frozen')
  await outsideSwitch(page).getByText('Tashqi · 5').waitFor()
  await goOutside(page)
  await card(page, '#5012').getByText('Aziz Rahimov · 998901234567').waitFor()
  const pickup = card(page, '#5015')
  await pickup.getByText('Olib ketish').waitFor()
  assert.equal(await pickup.getByText('iOS ilova').count(), 1, 'the source when only it is set')
  const long = card(page, '#5014')
  await long.getByText('… yana 2 ta').waitFor()
  await long.getByText("To'langan").waitFor()
  await card(page, '—').getByText("Achchiq bo'lmasin").waitFor()
  await bothSizes(page, 'external-list')

  // The page's timers stand still: only the event stream can bring the new order in.
  await bench.sim.control('POST', '/_sim/online-order', {
    customerName: 'Sardor Aliyev',
    items: [{ menuItemId: 'manti', qty: 2 }],
  })
  await card(page, 'Sardor Aliyev').getByText('2×Manti (5 dona)').waitFor()
  await outsideSwitch(page).getByText('Tashqi · 6').waitFor()
  await page.context().close()
})

test('a delivery order: a dish with options, a customer by phone, address and note', async () => {
  const page = await bench.signedIn('1111')
  await openForm(page)
  await form(page).locator('[data-test=mode-DELIVERY]').click()

  await dish(page, "To'y oshi").click()
  const dialog = page.locator('.dlg')
  await dialog.locator('.opt', { hasText: 'Katta' }).click()
  await dialog.locator('.opt', { hasText: 'Bedana tuxum' }).click()
  await dialog.locator('button.primary').click()
  const osh = form(page).locator('[data-test=ext-line]', { hasText: "To'y oshi" })
  await osh.getByText('+ Katta, Bedana tuxum').waitFor()
  await osh.getByText('66 000').waitFor()
  await submit(page).getByText('Mijozni tanlang').waitFor()

  await form(page).locator('[data-test=customer]').click()
  await page.keyboard.type('901234567')
  await page.locator('.drw [data-test=attach]').click()
  await form(page)
    .locator('[data-test=customer]', { hasText: 'Aziz Rahimov · +998 90 123 45 67' })
    .waitFor()
  // A regular comes with the address of the last delivery; this one goes elsewhere.
  await form(page)
    .locator('[data-test=address]', { hasText: 'Chilonzor 9-kvartal, 14-uy' })
    .waitFor()

  await form(page).locator('[data-test=address]').click()
  const drawer = page.locator('.drw')
  const clear = async () => {
    for (let i = 0; i < 60; i++) await page.keyboard.press('Backspace')
  }
  await clear()
  await page.keyboard.type('Chilonzor 9-kvartal, 3-uy')
  await drawer.locator('[data-test=note-box]').click()
  await clear()
  await page.keyboard.type('2-podyezd')
  await drawer.locator('.key', { hasText: /^␣$/ }).click()
  for (const key of ['d', 'o', 'm', 'o', 'f', 'o', 'n']) {
    await drawer.locator('.key', { hasText: new RegExp(`^${key}$`) }).click()
  }
  await drawer.locator('[data-test=note-box]', { hasText: '2-podyezd domofon' }).waitFor()
  await bothSizes(page, 'external-address', false)
  await drawer.locator('[data-test=save-address]').click()
  await form(page)
    .locator('[data-test=address]', { hasText: 'Chilonzor 9-kvartal, 3-uy · 2-podyezd domofon' })
    .waitFor()

  await form(page).locator('.chip', { hasText: 'Karta' }).click()
  await form(page).locator('[data-test=comment]').fill('Tezroq')
  await form(page).getByText("Yetkazish narxi serverda qo'shiladi").waitFor()
  await bothSizes(page, 'external-form-delivery')
  await submit(page).click()
  await toast(page, 'Tashqi buyurtma yaratildi')

  const created = card(page, 'Chilonzor 9-kvartal, 3-uy (2-podyezd domofon)')
  await created.getByText('Aziz Rahimov · 998901234567').waitFor()
  await created.getByText("1×To'y oshi").waitFor()
  await created.getByText('81 000').waitFor() // the server adds its delivery fee
  const [sent] = await orderPosts()
  assert.deepEqual(sent?.body, {
    mode: 'DELIVERY',
    aggregatorId: '',
    customerName: 'Aziz Rahimov',
    customerPhone: '998901234567',
    address: 'Chilonzor 9-kvartal, 3-uy',
    addressComment: '2-podyezd domofon',
    comment: 'Tezroq',
    paymentMethod: 'CARD',
    items: [
      {
        menuItemId: 'osh-toy',
        qty: 1,
        comment: '',
        modifiers: [
          { optionId: 'osh-porsiya-katta', qty: 1 },
          { optionId: 'osh-bedana', qty: 1 },
        ],
      },
    ],
  })
  await page.context().close()
})

test("a regular's delivery: the last address recalled, a handful of taps", async () => {
  const page = await bench.signedIn('1111')
  await page.locator('.oc').first().waitFor()
  const taps = await countTaps(page)
  await outsideSwitch(page)
    .getByRole('button', { name: /Tashqi/ })
    .click()
  await page.locator('[data-test=new-order]').click()
  await form(page).locator('[data-test=mode-DELIVERY]').click()
  await dish(page, 'Tandir non').click()
  await dish(page, 'Mastava').click()
  await form(page).locator('[data-test=customer]').click()
  const pad = page.locator('.drw')
  for (const d of '901234567') {
    await pad.locator('button.key', { hasText: new RegExp(`^${d}$`) }).click()
  }
  await pad.locator('[data-test=attach]').click()
  await submit(page).click()
  await toast(page, 'Tashqi buyurtma yaratildi')
  const count = await taps.taken()
  console.log(`taps: delivery order ${count}`)
  assert.ok(count >= 15 && count <= 20, `a regular's delivery takes ${count} taps`)
  const [sent] = await orderPosts()
  const body = sent?.body as { address: string; addressComment: string }
  assert.deepEqual(
    [body.address, body.addressComment],
    ['Chilonzor 9-kvartal, 14-uy, 37-xonadon', '3-podyezd, 4-qavat'],
  )
  await page.context().close()
})

test('every control of the form, its drawers and text pads is at least 48 px', async () => {
  for (const viewport of [WIDE, NARROW]) {
    await bench.sim.control('POST', '/_sim/reset')
    const page = await bench.signedIn('1111', viewport)
    await openForm(page)
    const small: string[] = []
    const audit = async (where: string) =>
      small.push(...(await smallTargets(page, 48)).map((s) => `${where}: ${s}`))
    await dish(page, 'Tandir non').click()
    if (viewport === NARROW) await page.locator('[data-test=order-tab]').click()
    await form(page).locator('[data-test=mode-DELIVERY]').click()
    await form(page).locator('[data-test=ext-line]').waitFor()
    await audit('form')
    await form(page).locator('[data-test=address]').click()
    await audit('address pad')
    await page.locator('.drw .key', { hasText: 'АБВ' }).click()
    await audit('address pad, Cyrillic')
    await page.locator('.drw .x').click()
    await form(page).locator('[data-test=customer]').click()
    await page.keyboard.type('935550000')
    await page.locator('.drw [data-test=name-box]').waitFor()
    await audit('name pad')
    await page.locator('.drw .key', { hasText: 'АБВ' }).click()
    await audit('name pad, Cyrillic')
    await page.context().close()
    assert.deepEqual(small, [], `at ${sizeTag(viewport)}`)
  }
})

test('a pickup order for a new guest sends no address typed in delivery mode', async () => {
  const page = await bench.signedIn('1111')
  await openForm(page)
  await dish(page, 'Tandir non').click()

  await form(page).locator('[data-test=customer]').click()
  await page.keyboard.type('935550000')
  await page.locator('.drw [data-test=name-box]').waitFor()
  await page.keyboard.type('Nodira')
  await page.locator('.drw [data-test=create]').click()
  await form(page)
    .locator('[data-test=customer]', { hasText: 'Nodira · +998 93 555 00 00' })
    .waitFor()

  await form(page).locator('[data-test=mode-DELIVERY]').click()
  await form(page).locator('[data-test=address]').click()
  await page.keyboard.type('Sergeli 5')
  await page.locator('.drw [data-test=save-address]').click()
  await form(page).locator('[data-test=mode-PICKUP]').click()
  await bothSizes(page, 'external-form-pickup')
  await submit(page).click()
  await toast(page, 'Tashqi buyurtma yaratildi')
  await card(page, 'Nodira').getByText('Olib ketish').waitFor()

  const [sent] = await orderPosts()
  assert.deepEqual(sent?.body, {
    mode: 'PICKUP',
    aggregatorId: '',
    customerName: 'Nodira',
    customerPhone: '998935550000',
    address: '',
    addressComment: '',
    comment: '',
    paymentMethod: 'CASH',
    items: [{ menuItemId: 'tandir-non', qty: 1, comment: '', modifiers: [] }],
  })
  await page.context().close()
})

test('an aggregator order: no customer needed, only its own fields are sent', async () => {
  const page = await bench.signedIn('1111')
  await openForm(page)
  await bothSizes(page, 'external-form-empty')
  assert.equal(await submit(page).isDisabled(), true)
  await submit(page).getByText('Avval taom tanlang').waitFor()

  await dish(page, 'Tandir non').click()
  await dish(page, 'Tandir non').click()
  await form(page)
    .locator('[data-test=ext-line]', { hasText: 'Tandir non' })
    .getByText('2')
    .waitFor()
  await form(page).locator('[data-test=mode-AGGREGATOR]').click()
  await submit(page).getByText('Agregatorni tanlang').waitFor()
  await form(page).locator('.chip', { hasText: 'OlibKel' }).click()
  await form(page).locator('[data-test=comment]').fill('  eshik oldida  ')
  await bothSizes(page, 'external-form-aggregator')
  await submit(page).click()
  await toast(page, 'Tashqi buyurtma yaratildi')
  await card(page, 'OlibKel').getByText('2×Tandir non').waitFor()

  const [sent] = await orderPosts()
  assert.deepEqual(sent?.body, {
    mode: 'AGGREGATOR',
    aggregatorId: 'agg-olibkel',
    customerName: '',
    customerPhone: '',
    address: '',
    addressComment: '',
    comment: 'eshik oldida',
    paymentMethod: 'CASH',
    items: [{ menuItemId: 'tandir-non', qty: 2, comment: '', modifiers: [] }],
  })
  await page.context().close()
})

test('a failed send keeps the form; the retry makes exactly one order', async () => {
  const page = await bench.signedIn('1111')
  await openForm(page)
  await dish(page, 'Tandir non').click()
  await form(page).locator('[data-test=mode-AGGREGATOR]').click()
  await form(page).locator('.chip', { hasText: 'Tezkor Yetkazish' }).click()
  await form(page).locator('[data-test=comment]').fill('qayta urinish')
  const before = (await serverOrders()).length

  await bench.sim.control('POST', '/_sim/fail-next', {
    status: 500,
    message: 'Server band',
    path: '/api/online',
  })
  await submit(page).click()
  await toast(page, 'Server band', true)
  assert.equal(await form(page).locator('[data-test=comment]').inputValue(), 'qayta urinish')
  await form(page).locator('[data-test=ext-line]', { hasText: 'Tandir non' }).waitFor()
  assert.equal(await submit(page).isEnabled(), true)

  // A double tap on the retry is still one order.
  await submit(page).dblclick()
  await toast(page, 'Tashqi buyurtma yaratildi')
  await page.locator('[data-test=online-orders]').waitFor()
  assert.deepEqual(
    (await orderPosts()).map((r) => r.status),
    [500, 200],
  )
  assert.equal((await serverOrders()).length, before + 1)
  await page.context().close()
})

test('a waiter without external orders sees no switch', async () => {
  const page = await bench.signedIn('2222')
  await page.locator('.oc').first().waitFor()
  assert.equal(await outsideSwitch(page).count(), 0)
  assert.equal(
    (await bench.sim.requests()).some((r) => r.path === '/api/online'),
    false,
    'the list is not even asked for',
  )
  await page.context().close()
})
