// Faults a cashier met on the floor and table screens, each staged against the stand-in through
// the launcher: lost floor rows, broken answers, toasts in the way, a squeezed header, a slow
// server, a connection that comes back, and targets too small to tap.
import assert from 'node:assert/strict'
import { describe, test } from 'node:test'
import type { Locator, Page } from 'playwright-core'
import { NARROW, screenshot, tapPin, untilTappable, WIDE } from '../lib/browser.ts'
import { posClient, sizeTag, smallTargets } from '../lib/cashier.ts'
import { runClock } from '../lib/clock.ts'
import { stationBench } from '../lib/fixture.ts'

const bench = stationBench()

interface FloorAnswer {
  tables: { id: string; name: string; checkId?: string; openedAt?: string }[]
}

/** Opens a check with one plain dish on every free table; gives the ids of those dishes. */
async function openEveryTable(): Promise<string[]> {
  const pos = await posClient(bench.sim.url)
  const floor = await pos<FloorAnswer>('GET', '/api/floor')
  const lines: string[] = []
  for (const t of floor.tables.filter((t) => !t.checkId)) {
    const view = await pos<{ items: { id: string }[] }>('POST', `/api/tables/${t.id}/items`, {
      items: [{ menuItemId: 'tandir-non', qty: 1, comment: '', modifiers: [] }],
    })
    lines.push(view.items[0]!.id)
  }
  return lines
}

/** The floor card of one table, found by the exact name on its badge. */
const card = (page: Page, tableName: string) =>
  page
    .locator('.oc')
    .filter({ has: page.locator('.nm', { hasText: new RegExp(`^${tableName}$`) }) })

/** Both the wide side panel's switch and the narrow icon-only one. */
const modeButton = (page: Page, label: string) =>
  page
    .locator('.seg .opt')
    .filter({ hasText: label })
    .or(page.locator(`.seg .opt[aria-label="${label}"]`))

async function inView(el: Locator, box: Locator): Promise<boolean> {
  const [a, b] = [await el.boundingBox(), await box.boundingBox()]
  return !!a && !!b && a.y >= b.y - 1 && a.y + a.height <= b.y + b.height + 1
}

describe('floor', () => {
  test('open checks stay drawn after a trip to the hall map, even when fewer remain', async () => {
    for (const viewport of [WIDE, NARROW]) {
      await bench.sim.control('POST', '/_sim/reset')
      const added = await openEveryTable()
      const pos = await posClient(bench.sim.url)
      const page = await bench.signedIn('1111', viewport)
      const scroller = page.locator('.scroller')
      await page.locator('.oc').first().waitFor()
      const oldest = (await page.locator('.oc .nm').first().textContent())!.trim()

      // Scroll to the end, so the oldest rows leave the document, and go to the hall map.
      await scroller.evaluate((el) => el.scrollTo(0, el.scrollHeight))
      await card(page, oldest).waitFor({ state: 'detached' })
      await page.locator('[data-test=new-order]').click()
      await page.locator('.tc').first().waitFor()
      await modeButton(page, 'Buyurtmalar').click()
      await card(page, oldest).waitFor()
      assert.ok(await inView(card(page, oldest), scroller), 'the oldest check is on top again')
      await screenshot(page, `floor-after-mode-switch-${sizeTag(viewport)}`)

      // Checks close while the hall map shows; back on the orders the rest all show.
      await scroller.evaluate((el) => el.scrollTo(0, el.scrollHeight))
      await card(page, oldest).waitFor({ state: 'detached' })
      await page.locator('[data-test=new-order]').click()
      for (const id of added) await pos('DELETE', `/api/items/${id}`)
      const left = (await pos<FloorAnswer>('GET', '/api/floor')).tables.filter((t) => t.checkId)
      await page.locator('.tc').first().waitFor()
      await modeButton(page, 'Buyurtmalar').click()
      for (const t of left) await card(page, t.name).waitFor()
      assert.ok(await inView(card(page, oldest), scroller), 'the oldest check is on top')
      await screenshot(page, `floor-after-checks-closed-${sizeTag(viewport)}`)
      await page.context().close()
    }
  })
})

/** Opens a table from the floor's order cards and waits for its title. */
async function openTableCard(page: Page, tableName: string): Promise<void> {
  await card(page, tableName).click()
  await page.locator('.title', { hasText: `Stol ${tableName}` }).waitFor({ state: 'attached' })
}

const toast = (page: Page, text: string) => page.locator('.toast', { hasText: text })

describe('table screen', () => {
  test('an empty 200 to "Hisob" keeps the screen and its header, with the bad-format toast', async () => {
    const page = await bench.signedIn('1111')
    await openTableCard(page, '2')
    await bench.sim.control('POST', '/_sim/fail-next', { status: 200, path: '/api/tables/z2/bill' })
    await page.locator('[data-test=bill]').click()
    await toast(page, "Javob formati noto'g'ri").waitFor()
    await page.locator('[data-test=back]').waitFor()
    await page.locator('.title', { hasText: 'Stol 2' }).waitFor()
    assert.ok((await page.locator('.check .row').count()) > 0, 'the check is still shown')
    await page.context().close()
  })

  test('a toast never takes a tap meant for what lies under it', async () => {
    for (const viewport of [WIDE, NARROW]) {
      const narrow = viewport === NARROW
      // Timers stand still: a toast stays up until the test is done with it.
      const page = await bench.signedIn('1111', viewport, 'frozen')
      await openTableCard(page, '2')
      await page.locator('.mc', { hasText: 'Tandir non' }).click()
      if (narrow) await page.locator('[data-test=check-tab]').click()
      await page.locator('[data-test=send]').click()
      const sent = toast(page, 'Yuborildi ✓')
      await sent.waitFor()
      const bill = page.locator('[data-test=bill]')
      await bill.waitFor()
      await screenshot(page, `toast-over-table-${sizeTag(viewport)}`)

      const box = (await sent.boundingBox())!
      const hit = await page.evaluate(
        ([x, y]) => document.elementFromPoint(x!, y!)?.closest('.toast') === null,
        [box.x + box.width / 2, box.y + box.height / 2],
      )
      assert.ok(hit, 'a tap in the middle of the toast reaches the screen under it')
      if (narrow) {
        // "Hisob" lies partly under the toast at this size: a tap there prints the bill.
        const b = (await bill.boundingBox())!
        const [left, right] = [Math.max(b.x, box.x), Math.min(b.x + b.width, box.x + box.width)]
        const [top, bottom] = [Math.max(b.y, box.y), Math.min(b.y + b.height, box.y + box.height)]
        assert.ok(left < right && top < bottom, 'the toast overlaps "Hisob"')
        await untilTappable(bill) // "Hisob" has just taken the send button's place
        await page.mouse.click((left + right) / 2, (top + bottom) / 2)
        await toast(page, 'Hisob chiqarildi').waitFor()
      }
      await page.context().close()
    }
  })

  test('the narrow header keeps the title whole beside the offline pill and print button', async () => {
    await bench.sim.control('POST', '/_sim/sync', { online: false })
    await bench.sim.control('POST', '/_sim/printer', { failing: true })
    await (
      await posClient(bench.sim.url)
    )('POST', '/api/tables/z2/bill')
    const page = await bench.signedIn('1111', NARROW)
    await openTableCard(page, '2')
    await page.locator('[data-test=offline-pill]').waitFor()
    await page.locator('[data-test=failed-print]').waitFor()
    await screenshot(page, 'table-header-offline-print-600x900')
    for (const text of ['Stol 2', 'Chek #104']) {
      const fit = await page
        .locator('header .title > *', { hasText: text })
        .evaluate((el) => ({ whole: el.scrollWidth <= el.clientWidth, h: el.clientHeight }))
      assert.ok(fit.whole, `"${text}" is not cut`)
      assert.ok(fit.h < 30, `"${text}" stays on one line`)
    }
    assert.deepEqual(await headerOverlaps(page), [])

    // The floor's header also holds the inside/outside switch in its middle.
    await page.locator('[data-test=back]').click()
    await page.locator('header .center').waitFor()
    await page.locator('.oc').first().waitFor()
    await screenshot(page, 'floor-header-offline-print-600x900')
    assert.deepEqual(await headerOverlaps(page), [])
    await page.context().close()
  })
})

/** Pairs of header parts drawn over one another, or past the bar's right edge. */
function headerOverlaps(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const bar = document.querySelector('header.bar')!.getBoundingClientRect()
    const parts = [...document.querySelectorAll<HTMLElement>('header .left, header .center')]
    parts.push(...document.querySelectorAll<HTMLElement>('header .right > *'))
    const boxes = parts.map((el) => ({ name: el.className, r: el.getBoundingClientRect() }))
    const found = boxes.filter((b) => b.r.right > bar.right).map((b) => `${b.name} overflows`)
    boxes.forEach((a, i) =>
      boxes.slice(i + 1).forEach((b) => {
        const apart =
          a.r.right <= b.r.left ||
          b.r.right <= a.r.left ||
          a.r.bottom <= b.r.top ||
          b.r.bottom <= a.r.top
        if (!apart) found.push(`${a.name} over ${b.name}`)
      }),
    )
    return found
  })
}

/**
 * Ends the page's event stream once it is open: sign-in returns before the stream has
 * reached the stand-in. A stream that reaches it only after the events fault was staged is
 * refused instead, which breaks it just as well.
 */
async function breakStream(): Promise<void> {
  for (let tries = 0; tries < 100; tries++) {
    const { dropped } = (await bench.sim.control('POST', '/_sim/drop-streams')) as {
      dropped: number
    }
    if (dropped > 0) return
    const refused = (await bench.sim.requests()).some(
      (r) => r.path.startsWith('/api/events') && r.status === 502,
    )
    if (refused) return
    await new Promise((r) => setTimeout(r, 100))
  }
  throw new Error('the event stream never reached the stand-in')
}

describe('connection loss', () => {
  test('a table that failed to load while offline loads once the stream is back', async () => {
    const page = await bench.signedIn('1111', WIDE, 'frozen')
    // The stream breaks and cannot come back for now; opening a table fails meanwhile.
    await bench.sim.control('POST', '/_sim/fail-next', {
      status: 502,
      path: '/api/events',
      count: 100,
    })
    await bench.sim.control('POST', '/_sim/fail-next', {
      status: 502,
      path: '/api/tables/z2',
      count: 100,
    })
    await breakStream()
    await card(page, '2').click()
    await toast(page, 'Sinov xatosi 502').waitFor()
    assert.equal(await page.locator('.title').count(), 0, 'no title without the table')

    await bench.sim.control('DELETE', '/_sim/fail-next')
    await runClock(page, 16_000) // the longest wait before the next attempt
    await page.locator('.title', { hasText: 'Stol 2' }).waitFor()
    await page.locator('[data-test=offline-pill]').waitFor({ state: 'detached' })
    await page.context().close()
  })
})

describe('header', () => {
  test('a failed shift request keeps the shift line instead of saying no shift is open', async () => {
    const page = await bench.signedIn('1111')
    const line = page.locator('header .cashier .shift')
    await line.filter({ hasText: /^Smena: / }).waitFor()
    const known = await line.textContent()
    await bench.sim.control('POST', '/_sim/fail-next', { status: 500, path: '/api/shift' })
    const failed = page.waitForResponse((r) => r.url().endsWith('/api/shift') && r.status() === 500)
    await openTableCard(page, '2') // a new header asks for the shift again
    await failed
    assert.equal(await line.textContent(), known)
    await page.context().close()
  })
})

describe('a slow POS server', () => {
  const slow = () => bench.sim.control('POST', '/_sim/delay', { ms: 3000 })

  test('sign-in shows that it is working while the server thinks', async () => {
    const page = await (await bench.browser.newContext({ viewport: WIDE })).newPage()
    const appearance = page.waitForResponse('**/api/appearance') // it sets the PIN length
    await page.goto(bench.station.url)
    await appearance
    await slow()
    await tapPin(page, '1111')
    await page.locator('[data-test=signing-in]').waitFor()
    await screenshot(page, 'pin-signing-in-1366x820')
    await page.locator('header.bar').waitFor()
    assert.equal(await page.locator('[data-test=signing-in]').count(), 0)
    await page.context().close()
  })

  test('a table asks for its menu and its check at the same time', async () => {
    const page = await bench.signedIn('1111')
    await slow()
    const asked: string[] = []
    page.on('request', (r) => asked.push(`asked ${new URL(r.url()).pathname}`))
    page.on('requestfinished', (r) => asked.push(`got ${new URL(r.url()).pathname}`))
    await card(page, '2').click()
    await page.locator('[data-test=loading]').first().waitFor()
    await screenshot(page, 'table-loading-1366x820')
    await page.locator('.check .row').first().waitFor({ state: 'attached' })
    await page.locator('.mc').first().waitFor()
    const both = ['asked /api/menu', 'asked /api/tables/z2']
    const firstAnswer = asked.findIndex(
      (a) => a.startsWith('got /api/menu') || a === 'got /api/tables/z2',
    )
    for (const a of both) {
      const at = asked.indexOf(a)
      assert.ok(at >= 0 && at < firstAnswer, `${a} before either answer: ${asked.join(', ')}`)
    }
    await page.context().close()
  })

  test('"Hisob" tapped twice prints one bill', async () => {
    const page = await bench.signedIn('1111')
    await openTableCard(page, '2')
    await slow()
    let bills = 0
    page.on('request', (r) => {
      if (r.method() === 'POST' && r.url().endsWith('/api/tables/z2/bill')) bills += 1
    })
    await page.locator('[data-test=bill]').dblclick()
    await screenshot(page, 'bill-printing-1366x820')
    await toast(page, 'Hisob chiqarildi').waitFor()
    assert.equal(bills, 1)
    await page.context().close()
  })
})

describe('tap targets', () => {
  test('every control on the floor, the table screen and its dialogs is at least 52 px', async () => {
    for (const viewport of [WIDE, NARROW]) {
      const narrow = viewport === NARROW
      await bench.sim.control('POST', '/_sim/reset')
      const page = await bench.signedIn('1111', viewport)
      const small: string[] = []
      const audit = async (where: string) =>
        small.push(...(await smallTargets(page, 52)).map((s) => `${where}: ${s}`))
      await page.locator('.oc').first().waitFor()
      await audit('floor')
      await page.locator('[data-test=new-order]').click()
      await page.locator('.tc').first().waitFor()
      await audit('hall map')
      await modeButton(page, 'Buyurtmalar').click()
      await openTableCard(page, '2')
      await page.locator('.mc', { hasText: 'Tandir non' }).click()
      await audit('menu')
      if (narrow) await page.locator('[data-test=check-tab]').click()
      await page.locator('[data-test=delete-line]').first().waitFor()
      await audit('check')
      await page.locator('.check .row.tappable').first().click()
      await page.locator('.dlg').waitFor()
      await audit('void dialog')
      await page.locator('.dlg button.x').click()
      if (narrow) await page.locator('.tabs .chip').first().click()
      await page.locator('.mc', { hasText: "To'y oshi" }).click()
      await page.locator('.dlg').waitFor()
      await audit('modifier dialog')
      await page.context().close()
      assert.deepEqual(small, [], `at ${sizeTag(viewport)}`)
    }
  })
})
