import * as v from 'valibot'
import { count, id, money } from './parts.ts'

export const HallSchema = v.object({ id, name: v.string() })

/** One order line as the floor's order card shows it. */
export const FloorLineSchema = v.object({
  qty: v.pipe(v.number(), v.finite(), v.minValue(0)),
  name: v.string(),
  /** 0 = not yet sent to the kitchen; 1 and up = the kitchen send it went out with. */
  round: count,
  /** The channel that created the line; absent means "TORMO", the cashier station. */
  source: v.optional(v.string()),
})

export const FloorTableSchema = v.object({
  id,
  name: v.string(),
  hallId: v.string(),
  /** Non-empty while the table has an open check. */
  checkId: v.optional(v.string()),
  openedAt: v.optional(v.string()),
  /** Staff id of who opened the check. */
  openedBy: v.optional(v.string()),
  openedByName: v.optional(v.string()),
  total: v.optional(money),
  /** Order lines not yet sent to the kitchen. */
  unsent: v.optional(count),
  /** Set once the bill has been printed; empty otherwise. */
  billAt: v.optional(v.string()),
  /** Tied to guest QR ordering. */
  hasCloud: v.optional(v.boolean()),
  capacity: v.optional(count),
  /** Absent counts as empty. */
  lines: v.optional(v.array(FloorLineSchema)),
})

/** Answer of GET /api/floor. */
export const FloorSchema = v.object({
  halls: v.array(HallSchema),
  /** Absent counts as empty. */
  tables: v.optional(v.array(FloorTableSchema)),
})
