import type { FloorTable } from 'tormo-contract'
import { formatClock, formatMoney } from '../i18n/format'
import { cardTone, lineTone, type CardTone, type LineTone } from './floorLogic'

/** Lines an order card lists before it says how many more there are. */
export const SHOWN_LINES = 8

/** What an order card shows, worked out once per floor load instead of at every render. */
export interface OrderCardView {
  id: string
  name: string
  who: string
  clock: string
  tone: CardTone
  total: string
  lines: { qty: number; name: string; tone: LineTone | undefined }[]
  /** Lines left out below the shown ones. */
  more: number
}

export function orderCardView(t: FloorTable): OrderCardView {
  const lines = t.lines ?? []
  return {
    id: t.id,
    name: t.name,
    who: t.openedByName ?? '',
    clock: formatClock(t.openedAt),
    tone: cardTone(t),
    total: formatMoney(t.total),
    lines: lines
      .slice(0, SHOWN_LINES)
      .map((line) => ({ qty: line.qty, name: line.name, tone: lineTone(line) })),
    more: Math.max(0, lines.length - SHOWN_LINES),
  }
}

function sameView(a: OrderCardView, b: OrderCardView): boolean {
  return (
    a.name === b.name &&
    a.who === b.who &&
    a.clock === b.clock &&
    a.tone === b.tone &&
    a.total === b.total &&
    a.more === b.more &&
    a.lines.length === b.lines.length &&
    a.lines.every((l, i) => {
      const m = b.lines[i]!
      return l.qty === m.qty && l.name === m.name && l.tone === m.tone
    })
  )
}

/** Whether two records of a table give the same card, read off the fields a card shows. */
function sameCardFields(a: FloorTable, b: FloorTable): boolean {
  const al = a.lines ?? []
  const bl = b.lines ?? []
  if (
    a.name !== b.name ||
    a.openedByName !== b.openedByName ||
    a.openedAt !== b.openedAt ||
    a.total !== b.total ||
    a.unsent !== b.unsent ||
    a.billAt !== b.billAt ||
    a.hasCloud !== b.hasCloud ||
    al.length !== bl.length
  )
    return false
  for (let i = 0; i < Math.min(al.length, SHOWN_LINES); i++) {
    const l = al[i]!
    const m = bl[i]!
    if (l.qty !== m.qty || l.name !== m.name || l.round !== m.round || l.source !== m.source)
      return false
  }
  return true
}

/**
 * Card views by table, kept across floor loads: a table whose card would look the same keeps
 * its view object, so Vue leaves its card alone when a live event reloads the floor. A table
 * whose shown fields are unchanged is not even formatted again. Holds one entry per table of
 * the branch.
 */
export function cardViewCache(): (t: FloorTable) => OrderCardView {
  const kept = new Map<string, { table: FloorTable; view: OrderCardView }>()
  return (table) => {
    const old = kept.get(table.id)
    if (old?.table === table) return old.view
    if (old && sameCardFields(old.table, table)) {
      kept.set(table.id, { table, view: old.view })
      return old.view
    }
    const fresh = orderCardView(table)
    const view = old && sameView(old.view, fresh) ? old.view : fresh
    kept.set(table.id, { table, view })
    return view
  }
}
