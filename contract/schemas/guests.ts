// Guests as the guest endpoints give them; their amounts are in whole so'm.
import * as v from 'valibot'
import { count, id, soms } from './parts.ts'

export const GuestSchema = v.object({
  id,
  /** May be empty. */
  name: v.string(),
  /** Normally "998" followed by nine digits. */
  phone: v.string(),
  /** In so'm. */
  cashbackBalance: soms,
  /** Absent counts as 0. */
  orders: v.optional(count),
  tier: v.optional(v.string()),
  /** Where the guest's last delivery went, and the note for its courier; absent when none. */
  lastAddress: v.optional(v.string()),
  lastAddressNote: v.optional(v.string()),
})

export const GuestOrderSchema = v.object({
  number: v.optional(count),
  createdAt: v.string(),
  /** "POS" for orders taken at a till. */
  origin: v.string(),
  /** "SITE_DELIVERY", "SITE_PICKUP", "AGGREGATOR", or anything else for the hall. */
  channel: v.string(),
  /** A ready-made summary of the order's items. */
  items: v.optional(v.string()),
  /** "CANCELLED" and "FAILED" mark orders that did not go through. */
  status: v.string(),
  /** In so'm. */
  total: soms,
})

/** Answer of GET /api/guests/{id}. */
export const GuestDetailSchema = v.object({
  name: v.string(),
  phone: v.string(),
  tier: v.optional(v.string()),
  /** A hex colour such as "#7c3aed"; anything else falls back to the theme. */
  tierColor: v.optional(v.string()),
  type: v.optional(v.string()),
  typeColor: v.optional(v.string()),
  /** A source code such as "SITE", "QR", "TG_AI"; used only when `type` is empty. */
  signupSource: v.optional(v.string()),
  /** In so'm. */
  cashbackBalance: soms,
  orders: v.optional(count),
  lastOrders: v.optional(v.array(GuestOrderSchema)),
})
