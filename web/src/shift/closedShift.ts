import type { ShiftReport } from 'tormo-contract'
import { cashDifference, type CashDifference } from './shiftFigures'

/** What a cashier needs to see once the shift is closed. */
export interface ClosedSummary {
  number: number
  expectedCash: number
  /** Whole so'm, as typed. */
  countedCash: number
  difference: CashDifference
  /** Checks the shift was closed with still open. */
  openChecks: number
}

/**
 * The figures of a shift just closed: the server's report of the close when it sends one,
 * else the last report seen before closing, against the cash the cashier counted.
 */
export function closedShiftSummary(
  before: ShiftReport,
  after: ShiftReport | null,
  countedCash: number,
): ClosedSummary {
  const report = after ?? before
  return {
    number: report.shift.number,
    expectedCash: report.expectedCash,
    countedCash,
    difference: cashDifference(String(countedCash), report.expectedCash),
    openChecks: report.openChecks,
  }
}
