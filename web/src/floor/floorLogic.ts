import type { FloorLine, FloorTable } from 'tormo-contract'
import { minutesSince } from '../i18n/format'
import { translate } from '../i18n/translate'
import { ORDER_GRID } from '../theme/layout'

/**
 * Tables with an open check, oldest first. ISO texts of one format sort by time as plain text,
 * which is many times quicker than a locale's collation on a floor of hundreds.
 */
export function openTables(tables: FloorTable[]): FloorTable[] {
  const at = (t: FloorTable) => t.openedAt ?? ''
  return tables
    .filter((t) => !!t.checkId)
    .sort((a, b) => (at(a) < at(b) ? -1 : at(a) > at(b) ? 1 : 0))
}

/** Open checks per hall, counted once per floor instead of once per hall button drawn. */
export function countByHall(open: FloorTable[]): Map<string, number> {
  const counts = new Map<string, number>()
  for (const t of open) counts.set(t.hallId, (counts.get(t.hallId) ?? 0) + 1)
  return counts
}

export function sumTotals(tables: FloorTable[]): number {
  return tables.reduce((sum, t) => sum + (t.total ?? 0), 0)
}

/** An order card's colour, named for the stylesheet (classes, not inline styles, are cheap). */
export type CardTone = 'warn' | 'ok' | 'qr' | 'blue'
/** An order card line's colour; none for an ordinary line. */
export type LineTone = 'warn' | 'qr'

/** The colour of an order card: unsent work first, then a printed bill, then QR, else blue. */
export function cardTone(t: FloorTable): CardTone {
  if ((t.unsent ?? 0) > 0) return 'warn'
  if (t.billAt) return 'ok'
  if (t.hasCloud) return 'qr'
  return 'blue'
}

/** Unsent lines in amber, lines that came from outside the till in violet, else none. */
export function lineTone(line: FloorLine): LineTone | undefined {
  if (line.round === 0) return 'warn'
  if ((line.source ?? 'TORMO') !== 'TORMO') return 'qr'
  return undefined
}

export function elapsedLabel(openedAt: string | undefined, now: number): string {
  const m = minutesSince(openedAt, now)
  if (m === undefined) return ''
  if (m < 60) return translate('minutes', { n: m })
  return translate('hoursMin', { h: Math.floor(m / 60), m: m % 60 })
}

export interface GridShape {
  columns: number
  fillers: number
}

/** One row of cards with the gap below it. */
export const ORDER_ROW_STEP = ORDER_GRID.row + ORDER_GRID.gap

/** Columns from the measured width, and empty cells so the grid ends on a whole row. */
export function orderGrid(w: number, h: number, cards: number, narrow: boolean): GridShape {
  const inner = (size: number) => size - 2 * ORDER_GRID.padding
  const minColumn = narrow ? ORDER_GRID.minColumnNarrow : ORDER_GRID.minColumn
  const columns = Math.max(1, Math.floor(inner(w) / minColumn))
  const visibleRows = Math.max(1, Math.floor(inner(h) / ORDER_ROW_STEP))
  const rows = Math.max(visibleRows, Math.ceil(cards / columns))
  return { columns, fillers: Math.max(0, columns * rows - cards) }
}
