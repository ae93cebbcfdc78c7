// What the shift dialog shows of a report and of the cash the cashier types. The server
// computes every figure; these functions only choose rows and format them.
import type { ClosedCheck, ShiftReport } from 'tormo-contract'
import { formatAmount, formatMoney, formatShiftTime, minorToMajor } from '../i18n/format'
import type { DictKey } from '../i18n/uz'

/** The cash pads take whole so'm, at most ten digits. */
export const CASH_DIGITS = 10

export interface ReportRow {
  label: DictKey
  value: string
  bold?: boolean
  warn?: boolean
}

/** "#41 · Bahodir Umarov · 09:10" */
export function reportHead(report: ShiftReport): string {
  const s = report.shift
  return `#${s.number} · ${s.openedBy} · ${formatShiftTime(s.openedAt)}`
}

/** The report's rows in the order the cashier reads them; absent figures count as 0. */
export function reportRows(report: ShiftReport): ReportRow[] {
  const st = report.stats ?? {}
  const by = st.byMethod ?? {}
  const rows: ReportRow[] = [
    { label: 'checks', value: String(st.checks ?? 0) },
    { label: 'm_CASH', value: formatMoney(by.CASH ?? 0) },
    { label: 'm_CARD', value: formatMoney(by.CARD ?? 0) },
    { label: 'm_ONLINE', value: formatMoney(by.ONLINE ?? 0) },
    { label: 'revenue', value: formatMoney(st.revenue ?? 0), bold: true },
    { label: 'voids', value: `${st.voids ?? 0} · ${formatMoney(st.voidSum ?? 0)}` },
    { label: 'openingCash', value: formatMoney(report.shift.openingCash) },
    { label: 'expectedCash', value: formatMoney(report.expectedCash) },
    { label: 'openTables', value: String(report.openChecks ?? 0), warn: report.openChecks > 0 },
  ]
  if (st.refunds) {
    rows.push({ label: 'refunds', value: `${st.refunds} · ${formatMoney(st.refundSum ?? 0)}` })
  }
  return rows
}

/** "#102 · 5 · 14:20" above the paid amount of a closed check. */
export function closedCheckLine(check: ClosedCheck): string {
  return `#${check.number} · ${check.table} · ${formatShiftTime(check.closedAt)}`
}

/** The typed digits as the whole so'm the server takes; nothing typed is 0. */
export function cashFromDigits(digits: string): number {
  return digits === '' ? 0 : Number(digits)
}

/**
 * The counted-cash pad starts at the expected cash in whole so'm (halves up), so the cashier
 * only corrects the difference. An expected cash of 0 or less (refunds beyond the takings)
 * leaves the pad empty, which counts as 0.
 */
export function prefillDigits(expectedCash: number): string {
  const som = minorToMajor(expectedCash)
  return som > 0 ? String(som).slice(0, CASH_DIGITS) : ''
}

export type DifferenceTone = 'even' | 'over' | 'short'

export interface CashDifference {
  /** Whole so'm, counted less expected. */
  som: number
  /** "+5 000", "−5 000" or "0". */
  text: string
  tone: DifferenceTone
}

/** Counted cash against the expected cash, both taken in whole so'm as the pad shows them. */
export function cashDifference(digits: string, expectedCash: number): CashDifference {
  const som = cashFromDigits(digits) - minorToMajor(expectedCash)
  if (som === 0) return { som, text: '0', tone: 'even' }
  return som > 0
    ? { som, text: '+' + formatAmount(som), tone: 'over' }
    : { som, text: formatAmount(som), tone: 'short' }
}
