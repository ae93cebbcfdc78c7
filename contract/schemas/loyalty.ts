import * as v from 'valibot'
import { id, money } from './parts.ts'

/** Answer of GET /api/loyalty. */
export const LoyaltyStatusSchema = v.object({
  connected: v.boolean(),
  reachable: v.boolean(),
  status: v.optional(
    v.object({
      /** The loyalty service has not reached its cloud for 24 hours; balances may be stale. */
      syncStale: v.optional(v.boolean()),
    }),
  ),
})

/** Answer of GET /api/loyalty/guests?phone=. */
export const LoyaltyGuestSchema = v.object({
  id,
  firstName: v.optional(v.string()),
  lastName: v.optional(v.string()),
  /** Spendable balance per kind, in minor units; only entries above 0 count. */
  available: v.optional(v.record(v.string(), money)),
})

export const LoyaltyEarnSchema = v.object({ wallet: v.string(), amount: money })

export const LoyaltyResultSchema = v.object({
  discountTotal: money,
  spendTotal: money,
  earn: v.optional(v.array(LoyaltyEarnSchema)),
})

/** A gift granted by the rules whose dish is not on the menu; only the list's length is read. */
export const LoyaltyMissingGiftSchema = v.object({ name: v.string() })

/** Answer of POST /api/tables/{id}/loyalty. */
export const LoyaltyApplyResultSchema = v.object({
  /** Null or absent when nothing was applied. */
  result: v.nullish(LoyaltyResultSchema),
  giftsMissing: v.optional(v.array(LoyaltyMissingGiftSchema)),
  /** False when there were no rules to apply; the check stays at full price. */
  available: v.boolean(),
})
