// What the loyalty drawer works out from the found guest and the cashier's typing. The POS
// server does the loyalty arithmetic; the station only reads amounts and builds the request.
import type { LoyaltyApplyRequest, LoyaltyGuest, LoyaltyResult } from 'tormo-contract'
import { formatMoney } from '../i18n/format'
import { translate } from '../i18n/translate'

export function loyaltyGuestName(g: LoyaltyGuest): string {
  return [g.firstName ?? '', g.lastName ?? ''].filter((s) => s.trim() !== '').join(' ') || '—'
}

/** Spendable balances: entries above 0, in the order the server gives them. */
export function balancesOf(g: LoyaltyGuest | null): { kind: string; amount: number }[] {
  return Object.entries(g?.available ?? {})
    .filter(([, amount]) => typeof amount === 'number' && amount > 0)
    .map(([kind, amount]) => ({ kind, amount }))
}

/**
 * The spend text as minor units: the leading decimal number of so'm (a point separates the
 * decimals), rounded half up to whole hundredths; 0 when the text does not start with one.
 * Worked on the digits, so 1.005 is 101 and not the 100 that binary floating point gives.
 */
export function spendMinor(text: string): number {
  const m = /^(\d*)(?:\.(\d*))?/.exec(text.trimStart())
  const whole = m?.[1] ?? ''
  const decimals = m?.[2] ?? ''
  if (whole === '' && decimals === '') return 0
  const cents = Number((decimals + '00').slice(0, 2))
  const up = (decimals[2] ?? '0') >= '5' ? 1 : 0
  return Number(whole || '0') * 100 + cents + up
}

export interface SpendState {
  /** The kind spent from: the first balance, or empty when there is none. */
  kind: string
  amount: number
  tooMuch: boolean
}

export function spendState(g: LoyaltyGuest | null, text: string): SpendState {
  const kind = balancesOf(g)[0]?.kind ?? ''
  const amount = spendMinor(text)
  const balance = (kind && g?.available?.[kind]) || 0
  return { kind, amount, tooMuch: amount > balance }
}

/**
 * What the "whole balance" chip puts in the spend field: the first balance or the check's due,
 * whichever is less, as so'm text ("12400", "12.5"); empty with no balance. A due of 0 (not
 * known) leaves the balance. The field itself starts empty: most guests earn, and a spend
 * needs a manager.
 */
export function wholeBalanceText(g: LoyaltyGuest | null, dueMinor: number): string {
  const balance = balancesOf(g)[0]?.amount ?? 0
  const minor = dueMinor > 0 ? Math.min(balance, dueMinor) : balance
  if (minor <= 0) return ''
  const whole = Math.floor(minor / 100)
  const cents = minor % 100
  return cents === 0
    ? String(whole)
    : `${whole}.${String(cents).padStart(2, '0').replace(/0$/, '')}`
}

/** "Qo'llash" needs no guest; a spend must fit the balance and carry a manager's PIN. */
export function canApply(spend: SpendState, pin: string, busy: boolean): boolean {
  return !busy && !spend.tooMuch && !(spend.amount > 0 && pin === '')
}

export function applyRequest(
  g: LoyaltyGuest | null,
  spend: SpendState,
  pin: string,
): LoyaltyApplyRequest {
  const request: LoyaltyApplyRequest = { guestId: g?.id ?? '', managerPin: pin }
  if (g && spend.amount > 0) request.spend = [{ kind: spend.kind, amount: spend.amount }]
  return request
}

export interface ResultRow {
  /** Unique within the card: two earn rows may name the same wallet. */
  key: string
  label: string
  value: string
  earn?: boolean
}

const MINUS = '\u2212'

export function resultRows(r: LoyaltyResult): ResultRow[] {
  const rows: ResultRow[] = []
  if (r.discountTotal > 0)
    rows.push({
      key: 'discount',
      label: translate('discount'),
      value: MINUS + formatMoney(r.discountTotal),
    })
  if (r.spendTotal > 0)
    rows.push({
      key: 'spend',
      label: translate('loyaltySpent'),
      value: MINUS + formatMoney(r.spendTotal),
    })
  for (const [i, e] of (r.earn ?? []).entries()) {
    rows.push({
      key: `earn-${i}`,
      label: `${translate('loyaltyEarn')} (${e.wallet})`,
      value: '+' + formatMoney(e.amount),
      earn: true,
    })
  }
  return rows
}
