import * as v from 'valibot'
import { count, id, money, signedMoney } from './parts.ts'

export const ShiftSchema = v.object({
  number: count,
  /** Name of who opened the shift. */
  openedBy: v.string(),
  openedAt: v.string(),
  openingCash: money,
  /** Set once the shift is closed. */
  closedAt: v.optional(v.string()),
})

/** Running totals of a shift; every field absent counts as 0. Refunds can take sums below 0. */
export const ShiftStatsSchema = v.object({
  checks: v.optional(count),
  byMethod: v.optional(
    v.object({
      CASH: v.optional(signedMoney),
      CARD: v.optional(signedMoney),
      ONLINE: v.optional(signedMoney),
    }),
  ),
  revenue: v.optional(signedMoney),
  voids: v.optional(count),
  voidSum: v.optional(money),
  refunds: v.optional(count),
  refundSum: v.optional(money),
})

export const ShiftReportSchema = v.object({
  shift: ShiftSchema,
  stats: v.optional(ShiftStatsSchema),
  expectedCash: signedMoney,
  openChecks: count,
})

/** Answer of GET /api/shift and POST /api/shift/open, /x, /close. */
export const ShiftAnswerSchema = v.object({
  /** Null or absent when no shift is open. */
  report: v.nullish(ShiftReportSchema),
})

export const ClosedCheckSchema = v.object({
  id,
  number: count,
  /** The table's name. */
  table: v.string(),
  closedAt: v.string(),
  paid: money,
  refundedAt: v.optional(v.string()),
})

/** Answer of GET /api/checks/closed. */
export const ClosedChecksAnswerSchema = v.object({ items: v.array(ClosedCheckSchema) })
