// Money arithmetic of a check. Amounts are integers in minor units (hundredths of a so'm);
// payments arrive in whole so'm. Every rounding goes to the nearest integer, halves upward,
// the same rule the station uses for its own estimates, so both sides agree to the unit.
import type { Payment, PaymentMethod } from 'tormo-contract'

export function roundHalfUp(x: number): number {
  return Math.floor(x + 0.5)
}

/** `pct` percent of `amount`, rounded. */
export function percentOf(amount: number, pct: number): number {
  return roundHalfUp((amount * pct) / 100)
}

/** Minor units to whole so'm, rounded: what the cashier is asked to collect. */
export function toWholeSom(minor: number): number {
  return roundHalfUp(minor / 100)
}

export interface CheckAmounts {
  subtotal: number
  /** Percentage discount plus the loyalty discount. */
  discount: number
  /** The loyalty rules' part of `discount`. */
  loyaltyDiscount: number
  service: number
  /** Paid from the guest's loyalty balance. */
  loyaltySpend: number
  total: number
}

export interface AmountInputs {
  subtotal: number
  discountPct: number
  servicePct: number
  loyaltyDiscount?: number
  loyaltySpend?: number
}

/**
 * Discount first, then the service charge on what is left, then whatever the guest pays from
 * a loyalty balance. A split estimate on the station uses the same first two steps.
 */
export function checkAmounts(input: AmountInputs): CheckAmounts {
  const t = input.subtotal
  const byPercent = Math.min(t, percentOf(t, input.discountPct))
  const loyaltyDiscount = Math.min(t - byPercent, input.loyaltyDiscount ?? 0)
  const discount = byPercent + loyaltyDiscount
  const service = percentOf(t - discount, input.servicePct)
  const beforeSpend = t - discount + service
  const loyaltySpend = Math.min(beforeSpend, input.loyaltySpend ?? 0)
  return {
    subtotal: t,
    discount,
    loyaltyDiscount,
    service,
    loyaltySpend,
    total: beforeSpend - loyaltySpend,
  }
}

export interface Settlement {
  /** What the check costs in whole so'm. */
  due: number
  /** Change to hand back, in minor units. */
  change: number
  /** What stays in the till per method, in minor units (cash net of change). */
  taken: Record<PaymentMethod, number>
}

export type SettleResult = { ok: true; value: Settlement } | { ok: false; message: string }

/**
 * Checks a list of payments against a check total (minor units) and works out the change.
 * Change is given in cash only: card and online payments may not exceed what is due.
 */
export function settle(totalMinor: number, payments: Payment[]): SettleResult {
  const due = toWholeSom(totalMinor)
  const sum = (m?: PaymentMethod) =>
    payments.filter((p) => !m || p.method === m).reduce((s, p) => s + p.amount, 0)
  const paid = sum()
  if (paid < due) {
    return { ok: false, message: `To'lov yetarli emas: yana ${formatSom(due - paid)} so'm kerak` }
  }
  const nonCash = paid - sum('CASH')
  if (nonCash > due) {
    return {
      ok: false,
      message: "Karta va onlayn to'lov chek summasidan oshmasligi kerak: qaytim faqat naqddan",
    }
  }
  const changeSom = paid - due
  return {
    ok: true,
    value: {
      due,
      change: changeSom * 100,
      taken: {
        CASH: (sum('CASH') - changeSom) * 100,
        CARD: sum('CARD') * 100,
        ONLINE: sum('ONLINE') * 100,
      },
    },
  }
}

/** Whole so'm grouped by three with spaces, for messages. */
export function formatSom(som: number): string {
  return String(som).replace(/\B(?=(\d{3})+(?!\d))/g, ' ')
}
