import { computed, reactive } from 'vue'
import type { MenuItem } from 'tormo-contract'

/** Portions of one dish tapped on the menu that the server has not taken yet. */
export interface PendingLine {
  id: string
  name: string
  unitPrice: number
  qty: number
}

interface Entry {
  item: MenuItem
  /** Portions in the request on its way. */
  sending: number
  /** Portions tapped since that request left. */
  waiting: number
}

/**
 * Plain dishes tapped on the menu. The first tap goes to the server at once and shows as a
 * pending line; further taps on the same dish while it is on its way are counted, not sent,
 * and leave together in one request once the first is answered. Every tap is sent exactly
 * once; a refused request drops what was waiting behind it (the cashier has seen the error
 * and the pending line goes away, so nothing stays on screen that the server does not have).
 *
 * `send` adds `qty` portions and tells whether the server took them.
 */
export function usePendingTaps(send: (item: MenuItem, qty: number) => Promise<boolean>) {
  const entries = reactive(new Map<string, Entry>())

  async function pump(entry: Entry): Promise<void> {
    while (entry.waiting > 0) {
      entry.sending = entry.waiting
      entry.waiting = 0
      const ok = await send(entry.item, entry.sending).catch(() => false)
      entry.sending = 0
      if (!ok) break
    }
    entries.delete(entry.item.id)
  }

  function tap(item: MenuItem): void {
    const entry = entries.get(item.id)
    if (entry) {
      entry.waiting += 1
      return
    }
    entries.set(item.id, { item, sending: 0, waiting: 1 })
    // Read back through the reactive map so changes to the entry reach the screen.
    void pump(entries.get(item.id) as Entry)
  }

  const lines = computed<PendingLine[]>(() =>
    [...entries.values()].map((e) => ({
      id: e.item.id,
      name: e.item.name,
      unitPrice: e.item.price ?? 0,
      qty: e.sending + e.waiting,
    })),
  )
  const counts = computed<Record<string, number>>(() =>
    Object.fromEntries(lines.value.map((l) => [l.id, l.qty])),
  )

  return { tap, lines, counts }
}
