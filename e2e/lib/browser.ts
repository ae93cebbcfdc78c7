import { mkdirSync } from 'node:fs'
import { join } from 'node:path'
import { chromium, type Browser, type Locator, type Page } from 'playwright-core'
import { repoRoot } from './processes.ts'

export const SHOTS_DIR = join(repoRoot, 'build/e2e-screens')

export async function launchBrowser(): Promise<Browser> {
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  })
  await clickLikeACashier(browser)
  return browser
}

/**
 * The page ignores a tap on a control that has only just appeared, or that a closing dialog has
 * just uncovered, as a hurried second tap. A cashier looks before tapping: so every locator
 * click first waits until the page's tap guard says the control takes taps. Tests of hurried
 * taps send touch events of their own, which do not wait.
 */
async function clickLikeACashier(browser: Browser): Promise<void> {
  const context = await browser.newContext()
  const page = await context.newPage()
  const proto = Object.getPrototypeOf(page.locator('body')) as Locator & { tapWaits?: true }
  await context.close()
  if (proto.tapWaits) return
  proto.tapWaits = true
  for (const name of ['click', 'dblclick'] as const) {
    const act = proto[name] as (this: Locator, options?: { timeout?: number }) => Promise<void>
    proto[name] = async function (this: Locator, options?: { timeout?: number }) {
      await untilTappable(this, options?.timeout)
      return act.call(this, options)
    }
  }
}

/**
 * Waits until the page's tap guard would take a tap on `target`. Waited for here, not in the
 * page: a page under a fake clock has timers that stand still.
 */
export async function untilTappable(target: Locator, timeout?: number): Promise<void> {
  for (;;) {
    const ms = await target.evaluate(
      (el) => {
        const page = window as unknown as { tormoTapReadyIn?: (el: Element) => number }
        return page.tormoTapReadyIn?.(el) ?? 0
      },
      undefined,
      { timeout },
    )
    if (ms <= 0) return
    await new Promise((resolve) => setTimeout(resolve, ms))
  }
}

export const WIDE = { width: 1366, height: 820 }
export const NARROW = { width: 600, height: 900 }

/** Saves a screenshot for a person to look at and prints where it went. */
export async function screenshot(page: Page, name: string): Promise<string> {
  mkdirSync(SHOTS_DIR, { recursive: true })
  const path = join(SHOTS_DIR, `${name}.png`)
  await page.screenshot({ path })
  console.log(`screenshot: ${path}`)
  return path
}

/** Taps the PIN keys on screen, one digit after another. */
export async function tapPin(page: Page, pin: string): Promise<void> {
  for (const d of pin) await page.locator('.pin .keys button', { hasText: d }).first().click()
}
