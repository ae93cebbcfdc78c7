import type { FloorLine, FloorTable } from 'tormo-contract'
import { minutesSince } from '../i18n/format'
import { translate } from '../i18n/translate'
import { ORDER_GRID } from '../theme/layout'

const collator = new Intl.Collator()

/** Tables with an open check, oldest first (ISO texts of one format sort by time). */
export function openTables(tables: FloorTable[]): FloorTable[] {
  return tables
    .filter((t) => !!t.checkId)
    .sort((a, b) => collator.compare(a.openedAt ?? '', b.openedAt ?? ''))
}

export function sumTotals(tables: FloorTable[]): number {
  return tables.reduce((sum, t) => sum + (t.total ?? 0), 0)
}

/** The colour of an order card: unsent work first, then a printed bill, then QR, else blue. */
export function cardColour(t: FloorTable): string {
  if ((t.unsent ?? 0) > 0) return 'var(--warn)'
  if (t.billAt) return 'var(--ok)'
  if (t.hasCloud) return 'var(--qr)'
  return 'var(--blue)'
}

/** Unsent lines in amber, lines that came from outside the till in violet, else none. */
export function lineColour(line: FloorLine): string | undefined {
  if (line.round === 0) return 'var(--warn)'
  if ((line.source ?? 'TORMO') !== 'TORMO') return 'var(--qr)'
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
