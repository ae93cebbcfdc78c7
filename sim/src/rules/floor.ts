// The floor: halls and tables with what the order cards show of each open check.
import type { Floor, FloorTable, StationStatus } from 'tormo-contract'
import type { Pos } from '../pos.ts'
import { amountsOf, billAtOf } from './checks.ts'
import { failedPrints } from './printer.ts'

export function floorView(pos: Pos): Floor {
  const tables = pos.state.tables.map((t): FloorTable => {
    const base = {
      id: t.id,
      name: t.name,
      hallId: t.hallId,
      capacity: t.capacity,
      hasCloud: t.hasCloud,
    }
    const check = pos.checkOf(t.id)
    if (!check) return { ...base, checkId: '', lines: [] }
    const live = check.lines.filter((l) => !l.voidedAt)
    return {
      ...base,
      checkId: check.id,
      openedAt: check.openedAt,
      openedBy: check.openedBy,
      openedByName: check.openedByName,
      total: amountsOf(pos, check).total,
      unsent: live.filter((l) => l.round === 0).length,
      billAt: billAtOf(check),
      lines: live.map((l) => ({ qty: l.qty, name: l.name, round: l.round, source: l.source })),
    }
  })
  return { halls: pos.state.halls.map(({ id, name }) => ({ id, name })), tables }
}

export function stationStatus(pos: Pos): StationStatus {
  return { sync: { online: pos.state.syncOnline }, failedPrints: failedPrints(pos) }
}
