// Taking payment for a whole check or for a part of its lines split off into a check of its own.
import type { Payment, PayResult } from 'tormo-contract'
import { badRequest, conflict } from '../http/errors.ts'
import { asBody, integer, list, oneOf, text } from '../http/fields.ts'
import type { CheckRecord, LineRecord } from '../model.ts'
import type { Pos } from '../pos.ts'
import { requirePerm, type Caller } from './auth.ts'
import { amountsOf, lineSum, liveLines, loyaltyStale, requireCheck } from './checks.ts'
import { settleLoyalty } from './loyalty.ts'
import { checkAmounts, settle } from './money.ts'
import { recordGuestOrder } from './guests.ts'
import { recordClosedCheck, requireOpenShift } from './shift.ts'

const METHODS = ['CASH', 'CARD', 'ONLINE'] as const

export function parsePayments(raw: unknown): Payment[] {
  return list(asBody(raw), 'payments').map((p) => {
    const body = asBody(p)
    return {
      method: oneOf(body, 'method', METHODS),
      amount: integer(body, 'amount', { min: 1, max: 9_999_999_999 }),
    }
  })
}

function payable(pos: Pos, caller: Caller, tableId: string): CheckRecord {
  requirePerm(caller, 'pay.accept')
  const check = requireCheck(pos, tableId)
  requireOpenShift(pos)
  if (check.lines.some((l) => l.round === 0)) {
    throw conflict('Avval taomlarni oshxonaga yuboring', 'UNSENT_LINES')
  }
  return check
}

export function pay(pos: Pos, caller: Caller, tableId: string, raw: unknown): PayResult {
  const check = payable(pos, caller, tableId)
  const payments = parsePayments(raw)
  if (loyaltyStale(check)) {
    throw conflict("Chek o'zgardi: bonusni qayta qo'llang yoki olib tashlang", 'LOYALTY_STALE')
  }
  const amounts = amountsOf(pos, check)
  const settled = settle(amounts.total, payments)
  if (!settled.ok) throw badRequest(settled.message, 'PAYMENT_REFUSED')
  const loyalty = settleLoyalty(pos, check)
  const guestCashback = recordGuestOrder(pos, check, liveLines(check), settled.value.due)
  const result = recordClosedCheck(pos, {
    number: check.number,
    tableName: pos.table(tableId).name,
    caller,
    settlement: settled.value,
    ...loyalty,
    ...(guestCashback ? { guestCashback } : {}),
  })
  pos.state.checks.delete(check.id)
  pos.tableChanged(tableId)
  return result
}

interface Portion {
  line: LineRecord
  qty: number
}

function parsePortions(check: CheckRecord, raw: unknown): Portion[] {
  const portions = list(asBody(raw), 'items').map((p) => {
    const body = asBody(p)
    const id = text(body, 'id')
    const line = liveLines(check).find((l) => l.id === id)
    if (!line) throw badRequest(`Bu chekda bunday pozitsiya yo'q: ${id}`)
    if (line.round === 0) throw conflict(`«${line.name}» hali oshxonaga yuborilmagan`)
    return { line, qty: integer(body, 'qty', { min: 1, max: line.qty }) }
  })
  if (portions.length === 0) throw badRequest('Ajratish uchun pozitsiya tanlanmagan')
  if (new Set(portions.map((p) => p.line.id)).size !== portions.length) {
    throw badRequest('Bitta pozitsiya ikki marta tanlangan')
  }
  return portions
}

/**
 * Splits the chosen portions off into a check of their own (same discount and service
 * charge), takes payment for it and leaves the rest on the table.
 */
export function splitPay(pos: Pos, caller: Caller, tableId: string, raw: unknown): PayResult {
  const check = payable(pos, caller, tableId)
  const payments = parsePayments(raw)
  const portions = parsePortions(check, raw)
  const parts = portions.map(({ line, qty }) => ({ ...line, qty }))
  const amounts = checkAmounts({
    subtotal: lineSum(parts),
    discountPct: check.discountPct,
    servicePct: pos.servicePctOf(tableId),
  })
  const settled = settle(amounts.total, payments)
  if (!settled.ok) throw badRequest(settled.message, 'PAYMENT_REFUSED')

  // The guest's history gets the dishes paid now, not those left on the table.
  const guestCashback = recordGuestOrder(pos, check, parts, settled.value.due)
  for (const { line, qty } of portions) line.qty -= qty
  check.lines = check.lines.filter((l) => l.qty > 0)
  pos.state.seq.check += 1
  const result = recordClosedCheck(pos, {
    number: pos.state.seq.check,
    tableName: pos.table(tableId).name,
    caller,
    settlement: settled.value,
    ...(guestCashback ? { guestCashback } : {}),
  })
  if (liveLines(check).length === 0) pos.state.checks.delete(check.id)
  pos.tableChanged(tableId)
  return result
}
