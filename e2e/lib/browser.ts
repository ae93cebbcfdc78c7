import { mkdirSync } from 'node:fs'
import { join } from 'node:path'
import { chromium, type Browser, type Page } from 'playwright-core'
import { repoRoot } from './processes.ts'

export const SHOTS_DIR = join(repoRoot, 'build/e2e-screens')

export function launchBrowser(): Promise<Browser> {
  return chromium.launch({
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
