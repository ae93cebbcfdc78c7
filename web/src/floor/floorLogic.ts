import type { FloorLine, FloorTable } from '../api/records'
import { minutesSince } from '../i18n/format'
import { translate } from '../i18n/translate'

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

/** Columns from the measured width, and empty cells so the grid ends on a whole row. */
export function orderGrid(w: number, h: number, cards: number, narrow: boolean): GridShape {
  const columns = Math.max(1, Math.floor((w - 16) / (narrow ? 160 : 230)))
  const visibleRows = Math.max(1, Math.floor((h - 16) / 296))
  const rows = Math.max(visibleRows, Math.ceil(cards / columns))
  return { columns, fillers: Math.max(0, columns * rows - cards) }
}
