import type { Floor, TableView } from 'tormo-contract'

// Screens draw straight from these answers; one missing its core fields (an empty 200 from a
// broken server) is refused as a bad format, so the screen keeps what it showed.

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

export function isTableView(value: unknown): value is TableView {
  return (
    isRecord(value) &&
    isRecord(value.table) &&
    Array.isArray(value.items) &&
    value.items.every(isRecord) &&
    (value.check === undefined || value.check === null || isRecord(value.check))
  )
}

export function isFloor(value: unknown): value is Floor {
  return (
    isRecord(value) &&
    Array.isArray(value.halls) &&
    (value.tables === undefined || (Array.isArray(value.tables) && value.tables.every(isRecord)))
  )
}
