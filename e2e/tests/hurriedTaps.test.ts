// A hurried cashier's fingers, as real touch events: a double (or triple) tap on a control that
// closes a dialog, opens one or gives its place to another does what one tap does, and the
// second tap does not land on whatever is now under the finger. Each case at 40, 150 and 300 ms
// between taps; the stand-in's request log shows every call the taps made. Also: a pinch never
// zooms the page and a swipe never takes the browser back in its history.
import assert from 'node:assert/strict'
import { describe, test } from 'node:test'
import { setTimeout as sleep } from 'node:timers/promises'
import type { Locator, Page } from 'playwright-core'
import { NARROW, screenshot, tapPin, untilTappable, WIDE } from '../lib/browser.ts'
import { posClient, sizeTag } from '../lib/cashier.ts'
import { stationBench, type Viewport } from '../lib/fixture.ts'

const bench = stationBench()
const GAPS = [40, 150, 300]

const sheet = (page: Page) => page.locator('.dlg')
const drawer = (page: Page) => page.locator('.drw')
const prompt = (page: Page) => page.locator('.dlg', { hasText: "Menejer tasdig'i" })
const changeScreen = (page: Page) => page.locator('[data-test=change-screen]')

async function signedInForTouch(viewport: Viewport = WIDE, pin = '1111'): Promise<Page> {
  const page = await (await bench.browser.newContext({ viewport, hasTouch: true })).newPage()
  await page.goto(bench.station.url)
  await tapPin(page, pin)
  await page.locator('header.bar').waitFor()
  return page
}

/** Opens table 2 (an open check with sent lines) from the floor; a narrow screen shows its check. */
async function openTable2(page: Page): Promise<void> {
  await page
    .locator('.oc')
    .filter({ has: page.locator('.nm', { hasText: /^2$/ }) })
    .click()
  await page.locator('.title', { hasText: '2' }).waitFor()
  const tab = page.locator('[data-test=check-tab]')
  if (await tab.isVisible()) await tab.click()
  await page.locator('.check .row').first().waitFor()
}

/** `count` touch taps on the middle of `target`, `gapMs` apart, sent as touch events. */
async function hurriedTaps(page: Page, target: Locator, gapMs: number, count = 2): Promise<void> {
  const box = await target.boundingBox()
  assert.ok(box, 'the control is on screen')
  const x = box.x + box.width / 2
  const y = box.y + box.height / 2
  for (let i = 0; i < count; i++) {
    if (i > 0) await sleep(gapMs)
    await page.touchscreen.tap(x, y)
  }
}

/**
 * The calls that change something (all but GETs), once the log has stopped growing: a call a
 * late tap started is logged when answered, so the log is read until it holds still.
 */
async function changes(): Promise<string[]> {
  const read = async () =>
    (await bench.sim.requests())
      .filter((r) => r.method !== 'GET')
      .map((r) => `${r.method} ${r.path} ${r.status}`)
  let last = await read()
  for (;;) {
    await sleep(400)
    const now = await read()
    if (now.join('\n') === last.join('\n')) return now
    last = now
  }
}

async function clearLog(): Promise<void> {
  await bench.sim.control('DELETE', '/_sim/requests')
}

/** What a case taps, what the log must hold after, and what must be on screen. */
interface HurriedCase {
  name: string
  taps?: number
  /** Brings the screen to the moment of the taps and gives the control tapped. */
  before(page: Page): Promise<Locator>
  calls: (string | RegExp)[]
  after(page: Page): Promise<void>
}

async function addDialog(page: Page): Promise<Locator> {
  await openTable2(page)
  await page.locator('.mc', { hasText: "To'y oshi" }).click()
  await sheet(page).locator('.opt', { hasText: 'Oddiy' }).click()
  return sheet(page).locator('.foot button.primary')
}

async function voidPrompt(page: Page): Promise<void> {
  await openTable2(page)
  await page.locator('.check .row').first().click()
  await sheet(page).locator('.opt', { hasText: 'Mehmon voz kechdi' }).click()
  await sheet(page).locator('button.danger').click()
  await prompt(page).waitFor()
}

async function payDrawerWithChange(page: Page): Promise<Locator> {
  await openTable2(page)
  await page.locator('[data-test=pay]').click()
  await drawer(page).locator('[data-test=quick]').last().click()
  await drawer(page).locator('[data-test=change]').waitFor()
  return drawer(page).locator('[data-test=close-check]')
}

async function shiftDialog(page: Page): Promise<void> {
  await page.locator('[data-test=cashier]').click()
  await drawer(page).locator('[data-test=x-report]').waitFor()
}

/** A closed check (table 2 paid by another station), its refund form open with a reason. */
async function refundForm(page: Page): Promise<Locator> {
  const pos = await posClient(bench.sim.url, '1111')
  const view = await pos<{ total: number }>('GET', '/api/tables/z2')
  await pos('POST', '/api/tables/z2/pay', {
    payments: [{ method: 'CASH', amount: Math.ceil(view.total / 100) }],
  })
  await shiftDialog(page)
  const row = drawer(page).locator('[data-test=closed-check]').first()
  await row.getByRole('button', { name: 'Qaytarish' }).click()
  const form = drawer(page).locator('[data-test=refund-form]')
  await form.locator('[data-test=refund-preset]', { hasText: 'Sifat' }).click()
  return form.locator('[data-test=refund-confirm]')
}

const noDialog = async (page: Page) => {
  assert.equal(await page.locator('[data-layer]').count(), 0, 'no dialog left open')
}
const onTable2 = async (page: Page) => {
  assert.equal(await page.locator('.title', { hasText: '2' }).count(), 1, 'still on table 2')
}

const CASES: HurriedCase[] = [
  {
    name: "Qo'shish in the modifier dialog",
    before: addDialog,
    calls: [/^POST \/api\/tables\/z2\/items 200$/],
    after: async (page) => {
      await noDialog(page)
      await onTable2(page)
    },
  },
  {
    name: 'Tasdiqlash in the manager PIN prompt after a void',
    before: async (page) => {
      await voidPrompt(page)
      await page.keyboard.type('9999')
      return prompt(page).locator('button.primary')
    },
    calls: [/^POST \/api\/items\/.+\/void 200$/],
    after: noDialog,
  },
  {
    name: 'Oshxonaga yuborish, three taps',
    taps: 3,
    before: async (page) => {
      await openTable2(page)
      await page.locator('.mc', { hasText: 'Tandir non' }).click()
      await page.locator('[data-test=send]:not([disabled])').waitFor()
      return page.locator('[data-test=send]')
    },
    calls: [/^POST \/api\/tables\/z2\/send 200$/],
    after: async (page) => {
      await page.locator('[data-test=bill]').waitFor()
      await noDialog(page)
    },
  },
  {
    name: "To'lov",
    before: async (page) => {
      await openTable2(page)
      return page.locator('[data-test=pay]')
    },
    calls: [],
    after: async (page) => {
      assert.equal(await drawer(page).locator('[data-test=close-check]').count(), 1, 'drawer open')
    },
  },
  {
    name: 'Chekni yopish',
    before: payDrawerWithChange,
    calls: [/^POST \/api\/tables\/z2\/pay 200$/],
    after: async (page) => {
      assert.equal(await changeScreen(page).isVisible(), true, 'the change stays to be read')
    },
  },
  {
    name: "a free table in Stolni ko'chirish",
    before: async (page) => {
      await openTable2(page)
      await page.locator('[data-test=actions]').click()
      await sheet(page).locator('[data-act=move]').click()
      return sheet(page).locator('[data-table]').first()
    },
    calls: [/^POST \/api\/tables\/z2\/move 200$/],
    after: async (page) => {
      await page.locator('[data-test=new-order]').waitFor() // the floor
      assert.equal(await page.locator('[data-test=back]').count(), 0, 'no table opened after')
      await noDialog(page)
    },
  },
  {
    name: 'the red Qaytarish of a refund',
    before: refundForm,
    calls: [/^POST \/api\/checks\/.+\/refund 403$/],
    after: async (page) => {
      assert.equal(await prompt(page).isVisible(), true, 'the manager is asked')
    },
  },
  {
    name: 'X-hisobot',
    before: async (page) => {
      await shiftDialog(page)
      return drawer(page).locator('[data-test=x-report]')
    },
    calls: [/^POST \/api\/shift\/x 200$/],
    after: async (page) => {
      assert.equal(await drawer(page).locator('[data-test=x-report]').count(), 1)
    },
  },
  // The footer buttons that close their dialog: what lay under the dialog takes no tap.
  {
    name: 'Bekor in the modifier dialog',
    before: async (page) => {
      await addDialog(page)
      return sheet(page).locator('.foot button.ghost')
    },
    calls: [],
    after: noDialog,
  },
  {
    name: 'Bekor in the pay drawer',
    before: async (page) => {
      await payDrawerWithChange(page)
      return drawer(page).locator('.foot .btn.ghost')
    },
    calls: [],
    after: noDialog,
  },
  {
    name: 'Bekor in the manager PIN prompt',
    before: async (page) => {
      await voidPrompt(page)
      return prompt(page).locator('.foot button.ghost')
    },
    calls: [],
    after: noDialog,
  },
  {
    name: 'the void reason sheet',
    before: async (page) => {
      await openTable2(page)
      await page.locator('.check .row').first().click()
      await sheet(page).locator('.opt', { hasText: 'Mehmon voz kechdi' }).click()
      return sheet(page).locator('button.danger')
    },
    calls: [/^POST \/api\/items\/.+\/void 403$/],
    after: async (page) => {
      assert.equal(await prompt(page).isVisible(), true, 'the manager is asked')
    },
  },
  {
    name: 'a number in the guest count sheet',
    before: async (page) => {
      await openTable2(page)
      await page.locator('[data-test=guests]').click()
      return drawer(page).locator('[data-count="5"]')
    },
    calls: [/^POST \/api\/tables\/z2\/guests 200$/],
    after: noDialog,
  },
]

describe('a double tap does what one tap does', () => {
  for (const c of CASES) {
    for (const gap of GAPS) {
      test(`${c.name}, ${gap} ms`, async () => {
        const page = await signedInForTouch()
        const target = await c.before(page)
        // Taken as a cashier who looks first: the first tap comes once the control has come to
        // rest (a drawer's slide) and takes taps.
        await target.click({ trial: true })
        await clearLog()
        await hurriedTaps(page, target, gap, c.taps)
        const calls = await changes()
        assert.equal(calls.length, c.calls.length, `calls: ${calls.join(', ')}`)
        c.calls.forEach((want, i) => assert.match(calls[i]!, want as RegExp))
        await c.after(page)
        await page.context().close()
      })
    }
  }
})

test('after a double tap the change screen and the pay drawer stay, at both sizes', async () => {
  for (const viewport of [WIDE, NARROW]) {
    await bench.sim.control('POST', '/_sim/reset')
    const page = await signedInForTouch(viewport)
    await openTable2(page)
    const pay = page.locator('[data-test=pay]')
    await untilTappable(pay)
    await hurriedTaps(page, pay, 150)
    const close = drawer(page).locator('[data-test=close-check]')
    await close.waitFor()
    // The picture shows the drawer once its slide has ended.
    await page.waitForFunction(() =>
      document
        .querySelector('.drw')
        ?.getAnimations()
        .every((a) => a.playState === 'finished'),
    )
    await screenshot(page, `hurried-pay-drawer-${sizeTag(viewport)}`)
    await drawer(page).locator('[data-test=quick]').last().click()
    await untilTappable(close)
    await hurriedTaps(page, close, 150)
    await changeScreen(page).waitFor()
    await screenshot(page, `hurried-change-screen-${sizeTag(viewport)}`)
    // Once it has been up long enough to be read, one tap takes it away.
    await untilTappable(changeScreen(page))
    await hurriedTaps(page, changeScreen(page), 0, 1)
    await changeScreen(page).waitFor({ state: 'detached' })
    await page.context().close()
  }
})

describe('fingers never zoom the page or leave it', () => {
  test('a two-finger pinch keeps the scale at 1', async () => {
    const page = await signedInForTouch()
    const cdp = await page.context().newCDPSession(page)
    const touch = (type: 'touchStart' | 'touchMove' | 'touchEnd', spread: number) =>
      cdp.send('Input.dispatchTouchEvent', {
        type,
        touchPoints:
          type === 'touchEnd'
            ? []
            : [
                { x: 683 - spread, y: 420, id: 1 },
                { x: 683 + spread, y: 420, id: 2 },
              ],
      })
    await touch('touchStart', 40)
    for (let spread = 60; spread <= 400; spread += 20) await touch('touchMove', spread)
    await touch('touchEnd', 0)
    await page.waitForFunction(() => document.readyState === 'complete')
    assert.equal(await page.evaluate(() => window.visualViewport?.scale), 1)
    await page.context().close()
  })

  test('a swipe to the right over the chips, the menu or the header stays on the page', async () => {
    const page = await (
      await bench.browser.newContext({ viewport: WIDE, hasTouch: true })
    ).newPage()
    await page.goto('data:text/html,<p>before the station</p>') // somewhere to go back to
    await page.goto(bench.station.url)
    const station = page.url()
    await tapPin(page, '1111')
    await page.locator('header.bar').waitFor()
    await openTable2(page)
    const cdp = await page.context().newCDPSession(page)
    for (const where of ['.chips', '.menu .scroller', 'header.bar']) {
      const box = (await page.locator(where).boundingBox())!
      const y = box.y + box.height / 2
      const left = page.waitForEvent('framenavigated', { timeout: 1500 }).then(
        () => true,
        () => false,
      )
      const touch = (type: 'touchStart' | 'touchMove', x: number) =>
        cdp.send('Input.dispatchTouchEvent', { type, touchPoints: [{ x, y }] })
      await touch('touchStart', box.x + 20)
      for (let x = box.x + 40; x < box.x + 700; x += 30) await touch('touchMove', x)
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] })
      assert.equal(await left, false, `a swipe over ${where} left the page`)
      assert.equal(page.url(), station)
    }
    await page.locator('.title', { hasText: '2' }).waitFor()
    await page.context().close()
  })
})
