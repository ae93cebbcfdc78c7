// The stand-in POS server's state and the few services every rule needs: the clock, ids,
// live events and lookups that refuse unknown ids with a 404.
import type { LiveEvent } from 'tormo-contract'
import { notFound } from './http/errors.ts'
import type { CheckRecord, PosState, TableRecord } from './model.ts'
import { createSeed, type SeedOptions } from './seed/index.ts'

export type Clock = () => Date

export class Pos {
  state: PosState
  private readonly listeners = new Set<(event: LiveEvent) => void>()

  constructor(
    readonly clock: Clock = () => new Date(),
    seedOptions: SeedOptions = {},
  ) {
    this.state = createSeed(this.clock(), seedOptions)
  }

  /** Back to the demo data; every screen is told to reload. */
  reset(seedOptions: SeedOptions = {}): void {
    this.state = createSeed(this.clock(), seedOptions)
    for (const kind of ['catalog', 'online', 'shift'] as const) this.emit({ kind })
    for (const table of this.state.tables) this.emit({ kind: 'table', id: table.id })
  }

  now(): string {
    return this.clock().toISOString()
  }

  nextId(prefix: string): string {
    this.state.seq.id += 1
    return `${prefix}-${this.state.seq.id}`
  }

  onEvent(listener: (event: LiveEvent) => void): () => void {
    this.listeners.add(listener)
    return () => this.listeners.delete(listener)
  }

  emit(event: LiveEvent): void {
    for (const listener of this.listeners) listener(event)
  }

  tableChanged(...tableIds: string[]): void {
    for (const id of new Set(tableIds)) this.emit({ kind: 'table', id })
  }

  table(id: string): TableRecord {
    const table = this.state.tables.find((t) => t.id === id)
    if (!table) throw notFound(`Stol topilmadi: ${id}`)
    return table
  }

  /** The open check of a table, if any. */
  checkOf(tableId: string): CheckRecord | undefined {
    for (const check of this.state.checks.values()) if (check.tableId === tableId) return check
    return undefined
  }

  servicePctOf(tableId: string): number {
    const table = this.table(tableId)
    return this.state.halls.find((h) => h.id === table.hallId)?.servicePct ?? 0
  }

  openShift() {
    return this.state.shifts.find((s) => !s.closedAt)
  }
}
