// A cashier at the till: the manager's PIN, another station's calls straight to the POS server,
// and a tap counter for the flows whose length in taps we keep short.
import assert from 'node:assert/strict'
import type { Page } from 'playwright-core'

export const sizeTag = (v: { width: number; height: number }) => `${v.width}x${v.height}`

/** Answers the manager's PIN prompt with the manager's PIN, typed on the keyboard. */
export async function confirmByManager(page: Page): Promise<void> {
  const prompt = page.locator('.dlg', { hasText: "Menejer tasdig'i" })
  await prompt.waitFor()
  await page.keyboard.type('9999')
  await prompt.locator('button.primary').click()
}

/** The POS server's API called directly, as another station would. */
export async function posClient(simUrl: string, pin = '9999') {
  const call = async <T>(token: string, method: string, path: string, body?: unknown) => {
    const res = await fetch(simUrl + path, {
      method,
      headers: {
        Authorization: `Bearer ${token}`,
        ...(body === undefined ? {} : { 'Content-Type': 'application/json' }),
      },
      body: body === undefined ? undefined : JSON.stringify(body),
    })
    assert.ok(res.ok, `${method} ${path}: ${res.status}`)
    return (await res.json()) as T
  }
  const { token } = await call<{ token: string }>('', 'POST', '/api/session', { pin })
  return <T>(method: string, path: string, body?: unknown) => call<T>(token, method, path, body)
}

/**
 * Counts the cashier's taps on a page: every click the test makes through this page's
 * locators lands on the document as a pointer-down, and so does every key of the on-screen
 * pads. Keys typed on a hardware keyboard are not taps and are not counted.
 */
export async function countTaps(page: Page): Promise<{ taken(): Promise<number> }> {
  await page.evaluate(() => {
    const w = window as unknown as { __taps: number }
    w.__taps = 0
    document.addEventListener('pointerdown', () => (w.__taps += 1), { capture: true })
  })
  return {
    taken: () => page.evaluate(() => (window as unknown as { __taps: number }).__taps),
  }
}

/** Every control on screen smaller than `min` px in either direction, named for the report. */
export function smallTargets(page: Page, min: number): Promise<string[]> {
  return page.evaluate((min) => {
    const small: string[] = []
    for (const el of document.querySelectorAll<HTMLElement>('button, input, [role=button]')) {
      const r = el.getBoundingClientRect()
      const shown = r.width > 0 && r.height > 0 && r.bottom > 0 && r.top < innerHeight
      if (!shown || getComputedStyle(el).visibility === 'hidden') continue
      if (r.width < min || r.height < min) {
        const name = el.getAttribute('aria-label') || el.textContent?.trim() || el.className
        small.push(`${name.slice(0, 24)} ${Math.round(r.width)}×${Math.round(r.height)}`)
      }
    }
    return small
  }, min)
}
