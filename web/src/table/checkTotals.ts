// The rows under a check: every amount that makes up the total has its own row, so that the
// rows add up to the total a guest is asked to pay.
import type { TableView } from 'tormo-contract'
import { formatPercent } from '../i18n/format'
import { translate } from '../i18n/translate'

export interface TotalRow {
  key: 'subtotal' | 'discount' | 'loyaltyDiscount' | 'service' | 'loyaltySpend'
  label: string
  /** Minor units, with the sign it has in the sum: discounts and balance spent are negative. */
  amount: number
}

const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0)

/** What the lines cost before anything else; from the lines when the server does not say. */
function subtotalOf(view: TableView): number {
  if (typeof view.subtotal === 'number') return view.subtotal
  return view.items
    .filter((l) => !l.voidedAt)
    .reduce((sum, l) => sum + num(l.unitPrice) * num(l.qty), 0)
}

export function checkTotalRows(view: TableView | null): TotalRow[] {
  if (!view) return []
  const loyaltyDiscount = num(view.loyaltyDiscount)
  const byPercent = num(view.discount) - loyaltyDiscount
  const spend = num(view.loyaltySpend)
  const service = num(view.service)
  const rows: TotalRow[] = []
  if (byPercent > 0) {
    const pct = num(view.discountPct) > 0 ? ` ${formatPercent(view.discountPct)}%` : ''
    rows.push({ key: 'discount', label: translate('discount') + pct, amount: -byPercent })
  }
  if (loyaltyDiscount > 0)
    rows.push({
      key: 'loyaltyDiscount',
      label: translate('loyaltyDiscount'),
      amount: -loyaltyDiscount,
    })
  if (service > 0) {
    const label = `${translate('service')} ${formatPercent(view.servicePct)}%`
    rows.push({ key: 'service', label, amount: service })
  }
  if (spend > 0)
    rows.push({ key: 'loyaltySpend', label: translate('loyaltySpent'), amount: -spend })
  // Only with something to add up does the sum it starts from earn a row of its own.
  if (rows.length > 0)
    rows.unshift({ key: 'subtotal', label: translate('subtotal'), amount: subtotalOf(view) })
  return rows
}
