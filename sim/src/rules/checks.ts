// Open checks: their amounts, and the everyday operations of the table screen (add, delete
// unsent, send to the kitchen, print the bill, attach a guest).
import type { BillAnswer, TableView } from 'tormo-contract'
import { badRequest, conflict, notFound } from '../http/errors.ts'
import { asBody, list, text } from '../http/fields.ts'
import type { CheckRecord, LineRecord, StaffMember } from '../model.ts'
import type { Pos } from '../pos.ts'
import type { Caller } from './auth.ts'
import { buildLine, parseItemRequest } from './lines.ts'
import { checkAmounts, type CheckAmounts } from './money.ts'
import { queuePrint } from './printer.ts'

export const liveLines = (check: CheckRecord) => check.lines.filter((l) => !l.voidedAt)

export const lineSum = (lines: LineRecord[]) => lines.reduce((s, l) => s + l.unitPrice * l.qty, 0)

export function amountsOf(pos: Pos, check: CheckRecord): CheckAmounts {
  return checkAmounts({
    subtotal: lineSum(liveLines(check)),
    discountPct: check.discountPct,
    servicePct: pos.servicePctOf(check.tableId),
    loyaltyDiscount: check.loyalty?.discount,
    loyaltySpend: check.loyalty?.spend,
  })
}

/**
 * What a bill or applied loyalty was based on; any change of lines, portions or discount
 * makes them outdated.
 */
export function checkSignature(check: CheckRecord): string {
  const lines = liveLines(check).map((l) => `${l.id}:${l.qty}`)
  return `${lines.join(',')}|${check.discountPct}`
}

/** When the bill was printed, as long as the check still matches it; else empty. */
export function billAtOf(check: CheckRecord): string {
  return check.bill && check.bill.signature === checkSignature(check) ? check.bill.at : ''
}

export function loyaltyStale(check: CheckRecord): boolean {
  return !!check.loyalty && check.loyalty.signature !== checkSignature(check)
}

export function tableView(pos: Pos, tableId: string): TableView {
  const table = pos.table(tableId)
  const check = pos.checkOf(tableId)
  const tableRef = { id: table.id, name: table.name, hallId: table.hallId }
  if (!check) {
    return {
      table: tableRef,
      check: null,
      items: [],
      total: 0,
      discount: 0,
      discountPct: 0,
      service: 0,
      servicePct: pos.servicePctOf(tableId),
      subtotal: 0,
      loyaltyDiscount: 0,
      loyaltySpend: 0,
      loyaltyStale: false,
    }
  }
  const amounts = amountsOf(pos, check)
  return {
    table: tableRef,
    check: {
      number: check.number,
      guests: check.guests,
      guestName: check.guest?.name ?? '',
      guestPhone: check.guest?.phone ?? '',
      guestId: check.guest?.id ?? '',
      discountPct: check.discountPct,
      loyaltyRef: check.loyalty?.ref ?? '',
    },
    items: check.lines.map((l) => ({
      id: l.id,
      qty: l.qty,
      name: l.name,
      unitPrice: l.unitPrice,
      round: l.round,
      addedByName: l.addedByName,
      comment: l.comment,
      modifiers: l.modifiers.map((m) => ({ name: m.name, quantity: m.quantity })),
      voidedAt: l.voidedAt ?? '',
      voidReason: l.voidReason ?? '',
      voidedBy: l.voidedBy ?? '',
    })),
    total: amounts.total,
    discount: amounts.discount,
    discountPct: check.discountPct,
    service: amounts.service,
    servicePct: pos.servicePctOf(tableId),
    subtotal: amounts.subtotal,
    loyaltyDiscount: amounts.loyaltyDiscount,
    loyaltySpend: amounts.loyaltySpend,
    loyaltyStale: loyaltyStale(check),
  }
}

export function openCheck(pos: Pos, tableId: string, staff: StaffMember): CheckRecord {
  pos.state.seq.check += 1
  const check: CheckRecord = {
    id: pos.nextId('c'),
    number: pos.state.seq.check,
    tableId,
    openedAt: pos.now(),
    openedBy: staff.staffId,
    openedByName: staff.name,
    lines: [],
    rounds: 0,
    guests: 0,
    discountPct: 0,
  }
  pos.state.checks.set(check.id, check)
  return check
}

export function requireCheck(pos: Pos, tableId: string): CheckRecord {
  pos.table(tableId)
  const check = pos.checkOf(tableId)
  if (!check) throw conflict("Bu stolda ochiq chek yo'q", 'NO_CHECK')
  return check
}

/** A check without any line that is still alive is gone: the table becomes free. */
export function closeIfEmpty(pos: Pos, check: CheckRecord): void {
  if (liveLines(check).length === 0) pos.state.checks.delete(check.id)
}

export function findLine(pos: Pos, lineId: string): { check: CheckRecord; line: LineRecord } {
  for (const check of pos.state.checks.values()) {
    const line = check.lines.find((l) => l.id === lineId)
    if (line) return { check, line }
  }
  throw notFound(`Pozitsiya topilmadi: ${lineId}`)
}

/** One line per requested item: nothing is merged, so each line keeps its author and note. */
export function addItems(pos: Pos, caller: Caller, tableId: string, raw: unknown): TableView {
  pos.table(tableId)
  const requests = list(asBody(raw), 'items').map(parseItemRequest)
  if (requests.length === 0) throw badRequest("Qo'shish uchun taom tanlanmagan")
  const lines = requests.map((r) => buildLine(pos, r, caller.staff))
  const check = pos.checkOf(tableId) ?? openCheck(pos, tableId, caller.staff)
  check.lines.push(...lines)
  pos.tableChanged(tableId)
  return tableView(pos, tableId)
}

export function deleteItem(pos: Pos, lineId: string): void {
  const { check, line } = findLine(pos, lineId)
  if (line.round > 0) {
    throw conflict("Oshxonaga yuborilgan taomni o'chirib bo'lmaydi, bekor qiling", 'ALREADY_SENT')
  }
  check.lines = check.lines.filter((l) => l !== line)
  if (check.lines.length === 0) pos.state.checks.delete(check.id)
  pos.tableChanged(check.tableId)
}

export function send(pos: Pos, tableId: string): TableView {
  const check = requireCheck(pos, tableId)
  const unsent = check.lines.filter((l) => l.round === 0)
  if (unsent.length === 0) throw conflict("Oshxonaga yuboriladigan taom yo'q", 'NOTHING_TO_SEND')
  check.rounds += 1
  for (const line of unsent) line.round = check.rounds
  pos.tableChanged(tableId)
  return tableView(pos, tableId)
}

export function bill(pos: Pos, tableId: string): BillAnswer {
  const check = requireCheck(pos, tableId)
  if (check.lines.some((l) => l.round === 0)) {
    throw conflict('Avval taomlarni oshxonaga yuboring', 'UNSENT_LINES')
  }
  check.bill = { at: pos.now(), signature: checkSignature(check) }
  const table = pos.table(tableId)
  const job = queuePrint(pos, 'BILL', `Hisob: stol ${table.name}, chek #${check.number}`)
  pos.tableChanged(tableId)
  const status = job.status === 'printed' ? 'PRINTED' : 'FAILED'
  return { ...tableView(pos, tableId), print: { jobId: job.id, status } }
}

export function attachGuest(pos: Pos, tableId: string, raw: unknown): void {
  const body = asBody(raw)
  const id = text(body, 'id', { optional: true })
  const name = text(body, 'name', { optional: true, max: 100 })
  const phone = text(body, 'phone', { optional: true, max: 20 })
  const check = requireCheck(pos, tableId)
  if (!id && !name && !phone) {
    delete check.guest
  } else {
    const known = id ? pos.state.guests.find((g) => g.id === id) : undefined
    if (id && !known) throw notFound(`Mehmon topilmadi: ${id}`)
    check.guest = { id, name: known?.name ?? name, phone: known?.phone ?? phone }
  }
  pos.tableChanged(tableId)
}
