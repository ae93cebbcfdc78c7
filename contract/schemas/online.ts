import * as v from 'valibot'
import { count, id, money } from './parts.ts'

export const OnlineOrderLineSchema = v.object({ qty: count, name: v.string() })

export const OnlineOrderSchema = v.object({
  id,
  number: v.optional(count),
  /** "PICKUP" (any case) is pickup; any other value is shown as delivery. */
  mode: v.string(),
  createdAt: v.string(),
  customerName: v.optional(v.string()),
  customerPhone: v.optional(v.string()),
  address: v.optional(v.string()),
  platform: v.optional(v.string()),
  channel: v.optional(v.string()),
  source: v.optional(v.string()),
  items: v.optional(v.array(OnlineOrderLineSchema)),
  comment: v.optional(v.string()),
  paid: v.boolean(),
  total: money,
})

/** Answer of GET /api/online. */
export const OnlineOrdersAnswerSchema = v.object({
  /** Absent counts as empty. */
  orders: v.optional(v.array(OnlineOrderSchema)),
})

export const AggregatorSchema = v.object({ id, title: v.string() })

/** Answer of GET /api/online/aggregators. */
export const AggregatorsAnswerSchema = v.object({ items: v.optional(v.array(AggregatorSchema)) })
