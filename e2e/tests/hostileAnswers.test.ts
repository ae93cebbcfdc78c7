// Answers a POS server should not send, staged through the stand-in's 2xx fail-next with a body
// of our making: each is the format error, the last good record stays on screen, the page never
// goes blank, and a check the station could not read is never paid.
import assert from 'node:assert/strict'
import { describe, test } from 'node:test'
import type { Page } from 'playwright-core'
import { screenshot, tapPin } from '../lib/browser.ts'
import { posClient } from '../lib/cashier.ts'
import { stationBench } from '../lib/fixture.ts'

const bench = stationBench()
const BAD_FORMAT = "Javob formati noto'g'ri"

/** The answer's text with one field put as the case says; `raw` goes in as it stands. */
type Spoil = (record: Record<string, unknown>) => string

const withField =
  (field: string, value: unknown): Spoil =>
  (record) =>
    JSON.stringify({ ...record, [field]: value })
const withRaw =
  (field: string, raw: string): Spoil =>
  (record) =>
    JSON.stringify({ ...record, [field]: 0 }).replace(`"${field}":0`, `"${field}":${raw}`)

/** Stages the next answer to `path` as the given text, with status 200. */
const stage = (path: string, body: string) =>
  bench.sim.control('POST', '/_sim/fail-next', { status: 200, path, body })

const toast = (page: Page) => page.locator('.toast.bad', { hasText: BAD_FORMAT })

/** The page still draws the till: the header, and no screen failure in its place. */
async function tillStillDrawn(page: Page): Promise<void> {
  await page.locator('header.bar').waitFor()
  assert.equal(await page.locator('[data-test=screen-failed]').count(), 0, 'no screen failure')
}

async function payCalls(): Promise<string[]> {
  const log = await bench.sim.requests()
  return log.filter((r) => /\/(split-)?pay$/.test(r.path)).map((r) => `${r.method} ${r.path}`)
}

async function openTable(page: Page, name: string): Promise<void> {
  await page.locator('.oc .nm', { hasText: new RegExp(`^${name}$`) }).click()
  await page.locator('.title', { hasText: `Stol ${name}` }).waitFor()
}

describe('a table answer whose money cannot be read', () => {
  // The bill's answer is the table: a spoiled one is refused whole, and the check shown before
  // stays, its total and its pay drawer with it.
  const cases: [string, Spoil][] = [
    ['the total as a text', withField('total', '13860000 UZS')],
    ['the total as null', withField('total', null)],
    ['the total as an object', withField('total', { amount: 13_860_000 })],
    ['the total as 1e400', withRaw('total', '1e400')],
    ['a negative total', withField('total', -13_860_000)],
    [
      'a line price as a text',
      (r) =>
        JSON.stringify({
          ...r,
          items: (r.items as object[]).map((l) => ({ ...l, unitPrice: '9000' })),
        }),
    ],
  ]
  for (const [name, spoil] of cases) {
    test(`${name}: the format error, the last good check, no payment`, async () => {
      const pos = await posClient(bench.sim.url)
      const good = await pos<Record<string, unknown>>('GET', '/api/tables/z2')
      const page = await bench.signedIn('1111')
      await openTable(page, '2')
      const total = await page.locator('[data-test=total]').textContent()
      await bench.sim.control('DELETE', '/_sim/requests')

      await stage('/api/tables/z2/bill', spoil(good))
      await page.locator('[data-test=bill]').click()
      await toast(page).waitFor()
      await tillStillDrawn(page)
      await page.locator('.title', { hasText: 'Stol 2' }).waitFor()
      assert.equal(await page.locator('[data-test=total]').textContent(), total)
      assert.deepEqual(await payCalls(), [])
      await page.context().close()
    })
  }

  test('a table first opened with an unreadable total offers no payment', async () => {
    const pos = await posClient(bench.sim.url)
    const good = await pos<Record<string, unknown>>('GET', '/api/tables/z2')
    const page = await bench.signedIn('1111')
    await bench.sim.control('DELETE', '/_sim/requests')
    await stage('/api/tables/z2', withField('total', '13860000 UZS')(good))
    await page.locator('.oc .nm', { hasText: /^2$/ }).click()
    await toast(page).waitFor()
    await page.locator('[data-test=table-load-failed]').waitFor()
    await tillStillDrawn(page)
    assert.equal(await page.locator('[data-test=pay]').count(), 0, 'no pay button')
    assert.deepEqual(await payCalls(), [])
    await screenshot(page, 'hostile-table-first-load')
    await page.context().close()
  })
})

test('a floor table whose lines are an object: the format error, the last good floor', async () => {
  const page = await bench.signedIn('1111')
  const cards = page.locator('.oc')
  await cards.first().waitFor()
  const before = await cards.count()
  const pos = await posClient(bench.sim.url)
  const floor = await pos<{ halls: unknown[]; tables: Record<string, unknown>[] }>(
    'GET',
    '/api/floor',
  )
  // Only the tables with a check: enough to spoil, and short enough for the staged body.
  const busy = floor.tables
    .filter((t) => t.checkId)
    .map((t, i) => (i ? t : { ...t, lines: { 0: 'osh' } }))
  await stage('/api/floor', JSON.stringify({ halls: floor.halls, tables: busy }))
  await bench.sim.control('POST', '/_sim/event', { kind: 'catalog' })
  await toast(page).waitFor()
  await tillStillDrawn(page)
  assert.equal(await cards.count(), before, 'the open checks still show')
  await page.context().close()
})

test('a sign-in answer whose perms are an object: the format error on the PIN screen', async () => {
  const page = await (await bench.browser.newContext()).newPage()
  await page.goto(bench.station.url)
  const session = { token: 't', perms: { 0: 'pay.accept' }, lang: 'uz', name: 'Ali', staffId: '1' }
  await stage('/api/session', JSON.stringify(session))
  await tapPin(page, '1111')
  await page.locator('.error', { hasText: BAD_FORMAT }).waitFor()
  // The PIN pad is still there, and the next sign-in goes through.
  await tapPin(page, '1111')
  await page.locator('header.bar').waitFor()
  await page.context().close()
})

test('menu items whose names are numbers: the format error, the check still there, mended by the next menu', async () => {
  const pos = await posClient(bench.sim.url)
  const menu = await pos<{ categories: unknown[]; items: Record<string, unknown>[] }>(
    'GET',
    '/api/menu',
  )
  const items = menu.items.slice(0, 20).map((i) => ({ ...i, name: 7, groups: [] }))
  const page = await bench.signedIn('1111')
  await stage('/api/menu', JSON.stringify({ categories: menu.categories, items }))
  await openTable(page, '2')
  await toast(page).waitFor()
  await tillStillDrawn(page)
  assert.ok((await page.locator('.check .row').count()) > 0, 'the check is still drawn')
  // A stop-list change announces the menu again; its good answer fills the pane.
  await bench.sim.control('POST', '/_sim/menu/stop', { id: 'lagmon', stopped: false })
  await page.locator('.menu .mc').first().waitFor()
  await page.context().close()
})
