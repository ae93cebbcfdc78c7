import type { Floor, FloorTable } from 'tormo-contract'

export interface TableChoice {
  table: FloorTable
  hallName: string
  busy: boolean
}

/**
 * The tables offered as the other side of a move, merge or transfer: never the current one;
 * `busy` true keeps only tables with an open check, false only free ones, absent keeps all.
 */
export function tableChoices(floor: Floor, exclude: string, busy?: boolean): TableChoice[] {
  const halls = new Map(floor.halls.map((h) => [h.id, h.name]))
  return (floor.tables ?? [])
    .filter((t) => t.id !== exclude)
    .map((t) => ({ table: t, hallName: halls.get(t.hallId) ?? '', busy: !!t.checkId }))
    .filter((c) => busy === undefined || c.busy === busy)
}
