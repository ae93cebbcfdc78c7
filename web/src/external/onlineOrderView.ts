// How one external order reads on its card. Orders come from sites, apps and aggregators, so
// every field but the id may be missing or spelt in another case.
import type { OnlineOrder, OnlineOrderLine } from 'tormo-contract'

export const SHOWN_LINES = 6

export function isPickup(order: OnlineOrder): boolean {
  return String(order.mode ?? '').toUpperCase() === 'PICKUP'
}

export function customerOf(order: OnlineOrder): string {
  return [order.customerName, order.customerPhone].filter((p) => !!p).join(' · ')
}

/** Where the order came from: the first of platform, channel and source that is filled in. */
export function sourceOf(order: OnlineOrder): string {
  return order.platform || order.channel || order.source || ''
}

export function cardLines(order: OnlineOrder): { shown: OnlineOrderLine[]; more: number } {
  const all = order.items ?? []
  return { shown: all.slice(0, SHOWN_LINES), more: Math.max(0, all.length - SHOWN_LINES) }
}
