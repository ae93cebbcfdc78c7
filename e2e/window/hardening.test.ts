// The page-hardening script of the kiosk window, run in headless Chromium at the creation of
// every document, as the window registers it. Each guard is checked by its effect on a page.
import { readFileSync } from 'node:fs'
import { createServer, type Server } from 'node:http'
import type { AddressInfo } from 'node:net'
import { dirname, join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import { after, before, beforeEach, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import type { Browser, BrowserContext, Page } from 'playwright-core'
import { launchBrowser } from '../lib/browser.ts'

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..')
const hardeningScript = readFileSync(join(root, 'launcher/resources/hardening.js'), 'utf8')

const mainPage = (foreign: string) => `<!doctype html>
<html><head><title>main</title></head>
<body>
  <p id="text">Plain body text that a cashier cannot select.</p>
  <div class="selectable" id="sel">Order number 4711 can be selected.</div>
  <input id="plain"><input id="own" autocomplete="on"><input id="empty" autocomplete="">
  <textarea id="area"></textarea>
  <a id="same" href="/next">same</a>
  <a id="blank" href="/next" target="_blank">same, new tab</a>
  <a id="foreign" href="${foreign}/landing">foreign</a>
  <a id="bad" href="http://[::1" target="_blank">malformed</a>
  <div data-drop id="zone"><span id="inZone">drop here</span></div>
  <input type="file" id="file">
  <div id="elsewhere">not here</div>
</body></html>`

function serve(handler: (path: string) => string): Promise<{ server: Server; origin: string }> {
  const server = createServer((req, res) => {
    const path = new URL(req.url ?? '/', 'http://x').pathname
    res.writeHead(200, { 'content-type': 'text/html' }).end(handler(path))
  })
  return new Promise((done) =>
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address() as AddressInfo
      done({ server, origin: `http://127.0.0.1:${port}` })
    }),
  )
}

describe('page hardening script', () => {
  let browser: Browser
  let context: BrowserContext
  let page: Page
  let ours: { server: Server; origin: string }
  let theirs: { server: Server; origin: string }
  let popups: number
  let errors: string[]

  before(async () => {
    theirs = await serve(() => '<title>landing</title>foreign page')
    ours = await serve((path) =>
      path === '/next' ? '<title>next</title>next page' : mainPage(theirs.origin),
    )
    browser = await launchBrowser()
  })

  after(async () => {
    await browser.close()
    ours.server.close()
    theirs.server.close()
  })

  beforeEach(async () => {
    await context?.close()
    context = await browser.newContext()
    await context.addInitScript({ content: hardeningScript })
    popups = 0
    context.on('page', () => popups++)
    page = await context.newPage()
    popups = 0
    errors = []
    page.on('pageerror', (e) => errors.push(String(e)))
    await page.goto(ours.origin + '/')
  })

  const dispatch = (selector: string, script: string) =>
    page.$eval(selector, (el, source) => new Function('el', source)(el), script)

  test('marks the document and runs only once per document', async () => {
    const state = () =>
      page.evaluate(() => ({
        flag: (window as unknown as { __tqNative: number }).__tqNative,
        translate: document.documentElement.getAttribute('translate'),
        notranslate: document.documentElement.classList.contains('notranslate'),
        spellcheck: document.documentElement.spellcheck,
        styles: [...document.querySelectorAll('style')].filter((s) =>
          s.textContent!.includes('user-select:none'),
        ).length,
        metas: document.querySelectorAll('meta[name=google][content=notranslate]').length,
        open: window.open.toString(),
      }))
    const first = await state()
    assert.deepEqual(
      { ...first, open: undefined },
      {
        flag: 1,
        translate: 'no',
        notranslate: true,
        spellcheck: false,
        styles: 1,
        metas: 1,
        open: undefined,
      },
    )
    await page.evaluate(hardeningScript) // a second run stops at the guard
    assert.deepEqual(await state(), first)
    assert.deepEqual(errors, [])
  })

  test('turns autofill off only where the page did not choose', async () => {
    const autocomplete = () =>
      page.evaluate(() =>
        Object.fromEntries(
          [...document.querySelectorAll('input:not([type=file]),textarea')].map((el) => [
            el.id,
            el.getAttribute('autocomplete'),
          ]),
        ),
      )
    assert.deepEqual(await autocomplete(), { plain: 'off', own: 'on', empty: '', area: 'off' })

    await page.evaluate(() => {
      const late = document.createElement('input')
      late.id = 'late'
      document.body.append(late)
    })
    assert.equal((await autocomplete()).late, null)
    await page.focus('#late')
    assert.equal((await autocomplete()).late, 'off')
  })

  test('lets only fields and .selectable text be selected', async () => {
    const selectedAfterTripleClick = async (selector: string) => {
      await page.click(selector, { clickCount: 3 })
      return page.evaluate(() => getSelection()!.toString().trim())
    }
    assert.equal(await selectedAfterTripleClick('#text'), '')
    assert.equal(await selectedAfterTripleClick('#sel'), 'Order number 4711 can be selected.')
  })

  test('cancels Ctrl+wheel, and drops outside drop zones', async () => {
    const wheel = (ctrlKey: boolean) =>
      `const e = new WheelEvent('wheel', { ctrlKey: ${ctrlKey}, bubbles: true, cancelable: true });
       el.dispatchEvent(e); return e.defaultPrevented`
    assert.equal(await dispatch('#text', wheel(true)), true)
    assert.equal(await dispatch('#text', wheel(false)), false)

    const cancelled: Record<string, boolean[]> = {}
    for (const target of ['#zone', '#inZone', '#file', '#elsewhere', '#text']) {
      cancelled[target] = []
      for (const type of ['dragover', 'drop'])
        cancelled[target].push(
          await dispatch(
            target,
            `const e = new DragEvent('${type}', { bubbles: true, cancelable: true });
             el.dispatchEvent(e); return e.defaultPrevented`,
          ),
        )
    }
    assert.deepEqual(cancelled, {
      '#zone': [false, false],
      '#inZone': [false, false],
      '#file': [false, false],
      '#elsewhere': [true, true],
      '#text': [true, true],
    })
  })

  test('window.open navigates in place for our origin and does nothing for others', async () => {
    assert.equal(await page.evaluate((u) => window.open(u), theirs.origin + '/landing'), null)
    assert.equal(await page.evaluate(() => window.open('', '_blank')), null)
    await page.waitForTimeout(300)
    assert.equal(page.url(), ours.origin + '/')

    const result = await page.evaluate(() => window.open('/next', '_blank', 'popup'))
    assert.equal(result, null)
    await page.waitForURL(ours.origin + '/next')
    assert.equal(popups, 0)
  })

  test('links that would open a tab stay in the window, and only for our origin', async () => {
    const cases: Array<{ link: string; options: Parameters<Page['click']>[1]; lands: string }> = [
      { link: '#same', options: { modifiers: ['Control'] }, lands: '/next' },
      { link: '#same', options: { modifiers: ['Shift'] }, lands: '/next' },
      { link: '#blank', options: {}, lands: '/next' },
      { link: '#foreign', options: { modifiers: ['Control'] }, lands: '/' },
      { link: '#bad', options: {}, lands: '/' },
      { link: '#same', options: { button: 'middle' }, lands: '/' },
      { link: '#foreign', options: {}, lands: 'foreign' },
    ]
    for (const { link, options, lands } of cases) {
      await page.goto(ours.origin + '/')
      await page.click(link, options)
      await page.waitForTimeout(300)
      const expected = lands === 'foreign' ? theirs.origin + '/landing' : ours.origin + lands
      assert.equal(page.url(), expected, `${link} ${JSON.stringify(options)}`)
    }
    assert.equal(popups, 0, 'a click opened a new tab or window')
  })
})
