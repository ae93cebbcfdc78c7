// Table actions and voids. A manager confirms voids, transfers, merges and discounts above
// 10 %; moving a check to a free table and setting the number of guests need no one.
import { badRequest, conflict } from '../http/errors.ts'
import { asBody, integer, list, text, type Body } from '../http/fields.ts'
import type { CheckRecord } from '../model.ts'
import type { Pos } from '../pos.ts'
import { confirmByManager, type Caller } from './auth.ts'
import { closeIfEmpty, findLine, liveLines, openCheck, requireCheck } from './checks.ts'

/** The largest discount a cashier may give without a manager. */
export const FREE_DISCOUNT_PCT = 10

const managerPinOf = (body: Body) => text(body, 'managerPin', { optional: true, max: 12 })

function otherTable(pos: Pos, body: Body, tableId: string) {
  const target = pos.table(text(body, 'tableId'))
  if (target.id === tableId) throw badRequest('Boshqa stolni tanlang', 'SAME_TABLE')
  return target
}

export function tableAction(
  pos: Pos,
  caller: Caller,
  tableId: string,
  action: string,
  raw: unknown,
): void {
  const body = asBody(raw)
  switch (action) {
    case 'move':
      return move(pos, tableId, body)
    case 'merge':
      return merge(pos, tableId, body)
    case 'transfer':
      return transfer(pos, caller, tableId, body)
    case 'discount':
      return discount(pos, tableId, body)
    case 'guests':
      return guests(pos, tableId, body)
    default:
      throw badRequest(`Noma'lum amal: ${action}`, 'UNKNOWN_ACTION')
  }
}

function move(pos: Pos, tableId: string, body: Body): void {
  const check = requireCheck(pos, tableId)
  const target = otherTable(pos, body, tableId)
  if (pos.checkOf(target.id)) throw conflict(`${target.name}-stol band`, 'TABLE_BUSY')
  check.tableId = target.id
  pos.tableChanged(tableId, target.id)
}

/** The other table's lines join this table's check; the other table becomes free. */
function merge(pos: Pos, tableId: string, body: Body): void {
  const check = requireCheck(pos, tableId)
  const target = otherTable(pos, body, tableId)
  const other = pos.checkOf(target.id)
  if (!other) throw conflict(`${target.name}-stolda ochiq chek yo'q`, 'NO_CHECK')
  confirmByManager(pos, managerPinOf(body), 'Stollarni birlashtirish')
  // The other check's kitchen sends follow this check's own, so each keeps its own round
  // and its waiter's name instead of joining a round of the same number here.
  for (const line of other.lines) if (line.round > 0) line.round += check.rounds
  check.lines.push(...other.lines)
  check.rounds += other.rounds
  check.guests += other.guests
  check.guest ??= other.guest
  pos.state.checks.delete(other.id)
  pos.tableChanged(tableId, target.id)
}

function transfer(pos: Pos, caller: Caller, tableId: string, body: Body): void {
  const check = requireCheck(pos, tableId)
  const target = otherTable(pos, body, tableId)
  const portions = list(body, 'items').map((p) => {
    const part = asBody(p)
    const id = text(part, 'id')
    const line = liveLines(check).find((l) => l.id === id)
    if (!line) throw badRequest(`Bu chekda bunday pozitsiya yo'q: ${id}`)
    return { line, qty: integer(part, 'qty', { min: 1, max: line.qty }) }
  })
  if (portions.length === 0) throw badRequest("Ko'chirish uchun pozitsiya tanlanmagan")
  if (new Set(portions.map((p) => p.line.id)).size !== portions.length) {
    throw badRequest('Bitta pozitsiya ikki marta tanlangan')
  }
  confirmByManager(pos, managerPinOf(body), "Pozitsiyalarni ko'chirish")
  const dest: CheckRecord = pos.checkOf(target.id) ?? openCheck(pos, target.id, caller.staff)
  for (const { line, qty } of portions) {
    if (qty === line.qty) {
      check.lines = check.lines.filter((l) => l !== line)
      dest.lines.push(line)
    } else {
      line.qty -= qty
      dest.lines.push({ ...line, id: pos.nextId('l'), qty, modifiers: [...line.modifiers] })
    }
  }
  dest.rounds = Math.max(dest.rounds, check.rounds)
  closeIfEmpty(pos, check)
  pos.tableChanged(tableId, target.id)
}

function discount(pos: Pos, tableId: string, body: Body): void {
  const percent = integer(body, 'percent', { min: 0, max: 100 })
  const check = requireCheck(pos, tableId)
  if (percent > FREE_DISCOUNT_PCT) {
    confirmByManager(pos, managerPinOf(body), `${FREE_DISCOUNT_PCT} % dan katta chegirma`)
  }
  check.discountPct = percent
  pos.tableChanged(tableId)
}

function guests(pos: Pos, tableId: string, body: Body): void {
  const count = integer(body, 'guests', { min: 0, max: 99 })
  requireCheck(pos, tableId).guests = count
  pos.tableChanged(tableId)
}

export function voidLine(pos: Pos, caller: Caller, lineId: string, raw: unknown): void {
  const body = asBody(raw)
  const reason = text(body, 'reason', { max: 200 }).trim()
  const { check, line } = findLine(pos, lineId)
  if (line.voidedAt) throw conflict('Bu pozitsiya allaqachon bekor qilingan', 'ALREADY_VOIDED')
  if (line.round === 0) {
    throw conflict("Yuborilmagan pozitsiyani o'chiring, bekor qilish shart emas", 'NOT_SENT')
  }
  if (!reason) throw badRequest("Bekor qilish sababini ko'rsating", 'REASON_REQUIRED')
  const manager = confirmByManager(pos, managerPinOf(body), `«${line.name}» ni bekor qilish`)
  line.voidedAt = pos.now()
  line.voidReason = reason
  // The void is the approving manager's decision, and is recorded as theirs.
  line.voidedBy = manager.name
  pos.state.voids.push({
    shiftNumber: pos.openShift()?.number ?? 0,
    amount: line.unitPrice * line.qty,
  })
  pos.tableChanged(check.tableId)
}
