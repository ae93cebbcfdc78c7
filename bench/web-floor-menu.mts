// Web app rendering on a large branch: a floor of 300 open checks and a menu of 2,000 items.
// Prints the time from the floor answer's arrival to the DOM holding the cards (first render
// and re-render after a live event), and the time per search keystroke in the menu pane.
// Run: node --import tsx bench/web-floor-menu.mts   (uses the launcher at build/release/tormo,
// or the Vite preview server with TORMO_E2E_FRONT=preview). Never part of the test run.
import { launchBrowser, tapPin } from '../e2e/lib/browser.ts'
import { startSim } from '../e2e/lib/sim.ts'
import { startFront } from '../e2e/lib/station.ts'

const TABLES = 300
const ITEMS = 2000
const RUNS = 5

const sim = await startSim()
const front = await startFront(sim.url)
const browser = await launchBrowser()

async function api(path: string, token: string, body?: unknown): Promise<unknown> {
  const res = await fetch(sim.url + path, {
    method: body === undefined ? 'GET' : 'POST',
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  })
  if (!res.ok) throw new Error(`${path}: ${res.status} ${await res.text()}`)
  return res.json()
}

function stats(ms: number[]): string {
  const sorted = [...ms].sort((a, b) => a - b)
  const median = sorted[Math.floor(sorted.length / 2)]!
  return `median ${median.toFixed(1)} ms, min ${sorted[0]!.toFixed(1)}, max ${sorted[sorted.length - 1]!.toFixed(1)} (n=${ms.length})`
}

try {
  await sim.control('POST', '/_sim/scale', { tables: TABLES, items: ITEMS })
  const session = (await fetch(sim.url + '/api/session', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ pin: '1111' }),
  }).then((r) => r.json())) as { token: string }
  const lines = ['taom-1', 'taom-2', 'taom-3', 'taom-4'].map((menuItemId, i) => ({
    menuItemId,
    qty: i + 1,
    comment: '',
    modifiers: [],
  }))
  for (let n = 1; n <= TABLES; n++)
    await api(`/api/tables/b${n}/items`, session.token, { items: lines })

  const page = await (
    await browser.newContext({ viewport: { width: 1366, height: 820 } })
  ).newPage()
  // In the page: time from the moment the /api/floor body has been read to the next change of
  // the document with the cards in it (JSON parsing, reactivity and patching included).
  await page.addInitScript((cardsExpected: number) => {
    const w = window as unknown as { floorRenders: number[] }
    w.floorRenders = []
    let answeredAt = 0
    const text = Response.prototype.text
    Response.prototype.text = async function (this: Response) {
      const body = await text.call(this)
      if (this.url.endsWith('/api/floor')) answeredAt = performance.now()
      return body
    }
    addEventListener('DOMContentLoaded', () => {
      new MutationObserver(() => {
        if (answeredAt && document.querySelectorAll('.oc').length >= cardsExpected) {
          w.floorRenders.push(performance.now() - answeredAt)
          answeredAt = 0
        }
      }).observe(document.body, { childList: true, subtree: true, characterData: true })
    })
  }, 1)
  await page.goto(front.url)
  await tapPin(page, '1111')
  await page.waitForFunction(
    () => (window as unknown as { floorRenders: number[] }).floorRenders.length > 0,
  )
  const openShown = Number(await page.locator('.waiter .cnt').nth(1).textContent())
  if (openShown < TABLES) throw new Error(`only ${openShown} open checks on the floor`)
  const firstRender = await page.evaluate(
    () => (window as unknown as { floorRenders: number[] }).floorRenders[0] ?? NaN,
  )

  // Re-render after a live event: the floor reloads and the grid is patched.
  const rerenders: number[] = []
  for (let i = 0; i < RUNS; i++) {
    const before = await page.evaluate(
      () => (window as unknown as { floorRenders: number[] }).floorRenders.length,
    )
    await api(`/api/tables/b${i + 1}/items`, session.token, { items: [lines[0]] })
    await page.waitForFunction(
      (n) => (window as unknown as { floorRenders: number[] }).floorRenders.length > n,
      before,
    )
    rerenders.push(
      await page.evaluate(() =>
        (window as unknown as { floorRenders: number[] }).floorRenders.at(-1)!,
      ),
    )
  }

  // Menu search: time from an input event to the grid being patched, per keystroke.
  await page.locator('.oc').first().click()
  await page.locator('.mc').first().waitFor()
  // Let the first screenful of pictures load, so their tasks do not queue ahead of a keystroke.
  await page.waitForLoadState('networkidle')
  await page.waitForTimeout(500)
  const keystrokes = await page.evaluate(async (text) => {
    const input = document.querySelector<HTMLInputElement>('.pane input.field')!
    // Vue patches the document in a microtask; a message posted now arrives after it. (No
    // named helper here: the page would not know the bundler's naming shim.)
    const channel = new MessageChannel()
    const times: number[] = []
    for (let i = 1; i <= text.length; i++) {
      const t0 = performance.now()
      input.value = text.slice(0, i)
      input.dispatchEvent(new Event('input'))
      await new Promise<void>((resolve) => {
        channel.port1.onmessage = () => resolve()
        channel.port2.postMessage(0)
      })
      times.push(performance.now() - t0)
      await new Promise((r) => setTimeout(r, 50))
    }
    return times
  }, 'taom 19')

  console.log(
    `floor: ${TABLES} open checks in the banquet hall plus the demo floor; menu ${ITEMS} extra items`,
  )
  console.log(`floor first render (answer → cards in the DOM): ${firstRender.toFixed(1)} ms`)
  console.log(`floor re-render after a live event: ${stats(rerenders)}  (goal 16 ms)`)
  console.log(
    `menu search keystrokes "taom 19": ${keystrokes.map((t) => t.toFixed(1)).join(', ')} ms`,
  )
  console.log(`menu search per keystroke: ${stats(keystrokes)}  (goal 4 ms)`)
} finally {
  await browser.close()
  await front.stop()
  await sim.stop()
}
