import * as v from 'valibot'
import { count, figure, id, money } from './parts.ts'

export const TableCheckSchema = v.object({
  number: v.union([count, v.string()]),
  /** 0 or absent means not set. */
  guests: v.optional(count),
  guestName: v.optional(v.string()),
  /** Digits with the 998 country code. */
  guestPhone: v.optional(v.string()),
  guestId: v.optional(v.string()),
  discountPct: v.optional(figure),
  /** Non-empty while loyalty is applied to the check. */
  loyaltyRef: v.optional(v.string()),
})

export const CheckLineModifierSchema = v.object({ name: v.string(), quantity: count })

export const CheckLineSchema = v.object({
  id,
  qty: count,
  name: v.string(),
  /** Price of one portion, modifiers included. */
  unitPrice: money,
  /** 0 = unsent (deletable); 1 and up = the kitchen send that carried it. */
  round: count,
  addedByName: v.string(),
  comment: v.string(),
  modifiers: v.array(CheckLineModifierSchema),
  voidedAt: v.optional(v.string()),
  voidReason: v.optional(v.string()),
  voidedBy: v.optional(v.string()),
})

const tableViewEntries = {
  table: v.object({ id, name: v.string(), hallId: v.string() }),
  /** Null or absent while the table is free. */
  check: v.nullish(TableCheckSchema),
  /** Every line of the check, voided ones included, in server order. */
  items: v.array(CheckLineSchema),
  /** Amount to pay: after discount, service charge and what a loyalty balance pays. */
  total: money,
  /** Every discount: the percentage discount and the loyalty discount together. */
  discount: money,
  discountPct: figure,
  service: money,
  servicePct: figure,
  /** The live lines before discount and service; absent from servers that do not send it. */
  subtotal: v.optional(money),
  /** The part of `discount` given by the loyalty rules; absent counts as 0. */
  loyaltyDiscount: v.optional(money),
  /** Paid from the guest's loyalty balance, already taken off `total`; absent counts as 0. */
  loyaltySpend: v.optional(money),
  /** The check changed after loyalty was applied. */
  loyaltyStale: v.boolean(),
}

/** Answer of GET /api/tables/{id}, and of add items and send. */
export const TableViewSchema = v.object(tableViewEntries)

/** How a print the station asked for went: on paper, or kept in the queue as failed. */
export const PrintOutcomeSchema = v.object({
  jobId: v.string(),
  status: v.picklist(['PRINTED', 'FAILED']),
})

/** Answer of POST /api/tables/{id}/bill: the table, and what became of its printed bill. */
export const BillAnswerSchema = v.object({
  ...tableViewEntries,
  /** Absent from a server that does not say; the station then claims no outcome. */
  print: v.optional(PrintOutcomeSchema),
})

/** Answer of pay and split-pay. */
export const PayResultSchema = v.object({
  /** Change to hand back, in minor units; absent means none. */
  change: v.optional(money),
})
