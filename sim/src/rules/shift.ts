// The till's shift: opening cash, X and Z reports, closed checks and refunds. Every figure of
// a report is worked out from the records (closed checks, voids, refunds) of that shift.
import type {
  ClosedCheck,
  PayResult,
  PaymentMethod,
  ShiftAnswer,
  ShiftReport,
  ShiftStats,
} from 'tormo-contract'
import { badRequest, conflict, notFound } from '../http/errors.ts'
import { asBody, integer, text } from '../http/fields.ts'
import type { ClosedCheckRecord, ShiftRecord } from '../model.ts'
import type { Pos } from '../pos.ts'
import { confirmByManager, requirePerm, type Caller } from './auth.ts'
import type { Settlement } from './money.ts'
import { undoGuestCashback } from './guests.ts'
import { undoLoyalty } from './loyalty.ts'
import { queuePrint } from './printer.ts'

const MAX_CASH = 9_999_999_999

export function requireOpenShift(pos: Pos): ShiftRecord {
  const shift = pos.openShift()
  if (!shift) {
    throw conflict("Smena ochilmagan. To'lov qabul qilish uchun smenani oching", 'SHIFT_CLOSED')
  }
  return shift
}

type FullStats = Required<Omit<ShiftStats, 'byMethod'>> & {
  byMethod: Record<PaymentMethod, number>
}

export function shiftStats(pos: Pos, shiftNumber: number): FullStats {
  const checks = pos.state.closedChecks.filter((c) => c.shiftNumber === shiftNumber)
  const byMethod: Record<PaymentMethod, number> = { CASH: 0, CARD: 0, ONLINE: 0 }
  for (const c of checks) {
    for (const m of ['CASH', 'CARD', 'ONLINE'] as const) byMethod[m] += c.taken[m]
  }
  const voids = pos.state.voids.filter((v) => v.shiftNumber === shiftNumber)
  const refunds = pos.state.closedChecks.filter((c) => c.refundShiftNumber === shiftNumber)
  return {
    checks: checks.length,
    byMethod,
    revenue: byMethod.CASH + byMethod.CARD + byMethod.ONLINE,
    voids: voids.length,
    voidSum: voids.reduce((s, v) => s + v.amount, 0),
    refunds: refunds.length,
    refundSum: refunds.reduce((s, c) => s + c.paid, 0),
  }
}

/** Opening cash plus cash taken, less cash handed back on refunds in this shift. */
export function expectedCash(pos: Pos, shift: ShiftRecord): number {
  const stats = shiftStats(pos, shift.number)
  const cashRefunded = pos.state.closedChecks
    .filter((c) => c.refundShiftNumber === shift.number)
    .reduce((s, c) => s + c.taken.CASH, 0)
  return shift.openingCash + stats.byMethod.CASH - cashRefunded
}

export function shiftReport(pos: Pos, shift: ShiftRecord): ShiftReport {
  return {
    shift: {
      number: shift.number,
      openedBy: shift.openedBy,
      openedAt: shift.openedAt,
      openingCash: shift.openingCash,
      ...(shift.closedAt ? { closedAt: shift.closedAt } : {}),
    },
    stats: shiftStats(pos, shift.number),
    expectedCash: expectedCash(pos, shift),
    openChecks: pos.state.checks.size,
  }
}

export function currentShift(pos: Pos): ShiftAnswer {
  const shift = pos.openShift()
  return { report: shift ? shiftReport(pos, shift) : null }
}

const cashOf = (raw: unknown) => integer(asBody(raw), 'cash', { min: 0, max: MAX_CASH }) * 100

export function openShift(pos: Pos, caller: Caller, raw: unknown): ShiftAnswer {
  requirePerm(caller, 'shift.manage')
  const openingCash = cashOf(raw)
  if (pos.openShift()) throw conflict('Smena allaqachon ochiq', 'SHIFT_OPEN')
  pos.state.seq.shift += 1
  const shift: ShiftRecord = {
    number: pos.state.seq.shift,
    openedBy: caller.staff.name,
    openedAt: pos.now(),
    openingCash,
  }
  pos.state.shifts.push(shift)
  pos.emit({ kind: 'shift' })
  return { report: shiftReport(pos, shift) }
}

/**
 * The shift that an X or Z report is about. When another station has closed it meanwhile, the
 * refusal says so, rather than the "open a shift to take payments" text of the payment rules.
 */
function shiftToReport(pos: Pos): ShiftRecord {
  const shift = pos.openShift()
  if (shift) return shift
  const last = pos.state.shifts.at(-1)
  if (last?.closedAt) {
    const by = last.closedBy ? ` (${last.closedBy})` : ''
    throw conflict(`Smena #${last.number} allaqachon yopilgan${by}`, 'SHIFT_CLOSED')
  }
  return requireOpenShift(pos)
}

export function xReport(pos: Pos, caller: Caller): ShiftAnswer {
  requirePerm(caller, 'shift.manage')
  const shift = shiftToReport(pos)
  queuePrint(pos, 'X_REPORT', `X-hisobot: smena #${shift.number}`)
  return { report: shiftReport(pos, shift) }
}

export function closeShift(pos: Pos, caller: Caller, raw: unknown): ShiftAnswer {
  requirePerm(caller, 'shift.manage')
  const counted = cashOf(raw)
  const shift = shiftToReport(pos)
  shift.closedAt = pos.now()
  shift.closedBy = caller.staff.name
  shift.countedCash = counted
  queuePrint(pos, 'Z_REPORT', `Z-hisobot: smena #${shift.number}`)
  pos.emit({ kind: 'shift' })
  return { report: shiftReport(pos, shift) }
}

export function recordClosedCheck(
  pos: Pos,
  args: {
    number: number
    tableName: string
    caller: Caller
    settlement: Settlement
  } & Pick<ClosedCheckRecord, 'loyaltySpend' | 'loyaltyEarn' | 'guestCashback'>,
): PayResult {
  const shift = requireOpenShift(pos)
  const { taken } = args.settlement
  pos.state.closedChecks.push({
    id: pos.nextId('cc'),
    number: args.number,
    tableName: args.tableName,
    shiftNumber: shift.number,
    closedAt: pos.now(),
    closedBy: args.caller.staff.name,
    taken,
    paid: taken.CASH + taken.CARD + taken.ONLINE,
    ...(args.loyaltySpend ? { loyaltySpend: args.loyaltySpend } : {}),
    ...(args.loyaltyEarn ? { loyaltyEarn: args.loyaltyEarn } : {}),
    ...(args.guestCashback ? { guestCashback: args.guestCashback } : {}),
  })
  return { change: args.settlement.change }
}

/** The checks closed in the open shift (or the last one), newest first. */
export function closedChecks(pos: Pos): { items: ClosedCheck[] } {
  const shift = pos.openShift() ?? pos.state.shifts.at(-1)
  const items = pos.state.closedChecks
    .filter((c) => c.shiftNumber === shift?.number)
    .reverse()
    .map((c) => ({
      id: c.id,
      number: c.number,
      table: c.tableName,
      closedAt: c.closedAt,
      paid: c.paid,
      ...(c.refundedAt ? { refundedAt: c.refundedAt } : {}),
    }))
  return { items }
}

/**
 * A refund always gives back the whole check: the guest gets the spent bonus back and loses
 * the bonus and cashback the check earned.
 */
export function refund(pos: Pos, caller: Caller, checkId: string, raw: unknown): void {
  requirePerm(caller, 'shift.manage')
  const body = asBody(raw)
  const reason = text(body, 'reason', { max: 200 }).trim()
  const managerPin = text(body, 'managerPin', { optional: true, max: 12 })
  const check = pos.state.closedChecks.find((c) => c.id === checkId)
  if (!check) throw notFound(`Chek topilmadi: ${checkId}`)
  if (check.refundedAt) throw conflict('Bu chek allaqachon qaytarilgan', 'ALREADY_REFUNDED')
  if (!reason) throw badRequest('Qaytarish sababini yozing', 'REASON_REQUIRED')
  const shift = requireOpenShift(pos)
  confirmByManager(pos, managerPin, `Chek #${check.number} ni qaytarish`)
  check.refundedAt = pos.now()
  check.refundReason = reason
  check.refundShiftNumber = shift.number
  undoLoyalty(pos, check)
  undoGuestCashback(pos, check.guestCashback)
  queuePrint(pos, 'REFUND', `Qaytarish: chek #${check.number}`)
  pos.emit({ kind: 'shift' })
}
