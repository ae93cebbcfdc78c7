// The set-up every suite shares: the stand-in POS server, the station in front of it and a
// browser, started before the suite's first test and stopped after its last.
import { after, before, beforeEach } from 'node:test'
import type { Browser, Page } from 'playwright-core'
import { launchBrowser, tapPin, WIDE } from './browser.ts'
import { installClock } from './clock.ts'
import { startRelay, type Relay } from './relay.ts'
import { startSim, type Sim } from './sim.ts'
import { startFront, type Station } from './station.ts'

export interface Bench {
  sim: Sim
  station: Station
  browser: Browser
  /** Between station and stand-in, when asked for: a POS server that can go silent. */
  relay: Relay
  /**
   * A fresh page at the station, signed in with the PIN typed on the pad. With a `fake` clock
   * the test can run time on (`runClock`); a `frozen` one stands still from a second ahead, so
   * only the event stream can change what the page shows.
   */
  signedIn(pin?: string, viewport?: Viewport, clock?: PageClock): Promise<Page>
}

export type Viewport = typeof WIDE
export type PageClock = 'real' | 'fake' | 'frozen'

interface Options {
  /**
   * When the stand-in's demo data is put back: before each test (the default), once before
   * the first, or never.
   */
  reset?: 'each' | 'once' | 'never'
  /** Puts a relay between the station and the stand-in. */
  relay?: boolean
}

/** Registers the suite's set-up and tear-down; the bench's parts are there once it has run. */
export function stationBench(options: Options = {}): Bench {
  const bench = {} as Bench
  bench.signedIn = async (pin = '1111', viewport = WIDE, clock = 'real') => {
    const page = await (await bench.browser.newContext({ viewport })).newPage()
    if (clock !== 'real') await installClock(page, clock === 'frozen')
    await page.goto(bench.station.url)
    await tapPin(page, pin)
    await page.locator('header.bar').waitFor()
    return page
  }
  const reset = options.reset ?? 'each'
  before(async () => {
    bench.sim = await startSim()
    if (reset === 'once') await bench.sim.control('POST', '/_sim/reset')
    let target = bench.sim.url
    if (options.relay) {
      bench.relay = await startRelay(Number(new URL(bench.sim.url).port))
      target = bench.relay.url
    }
    bench.station = await startFront(target)
    bench.browser = await launchBrowser()
  })
  after(async () => {
    bench.relay?.thaw()
    await bench.browser?.close()
    await bench.station?.stop()
    await bench.relay?.stop()
    await bench.sim?.stop()
  })
  if (reset === 'each') beforeEach(() => bench.sim.control('POST', '/_sim/reset'))
  return bench
}
