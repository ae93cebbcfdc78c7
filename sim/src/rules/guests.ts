// The restaurant's known guests, found by phone. Their amounts are in so'm, not minor units.
import type { Guest, GuestDetail } from 'tormo-contract'
import { badRequest, conflict, notFound } from '../http/errors.ts'
import { asBody, text } from '../http/fields.ts'
import type { CheckRecord, ClosedCheckRecord, GuestRecord, LineRecord } from '../model.ts'
import type { Pos } from '../pos.ts'

const PHONE = /^998\d{9}$/
const CASHBACK_PCT = 2

export function checkPhone(phone: string): string {
  if (!PHONE.test(phone))
    throw badRequest("Telefon raqami 998 va 9 ta raqamdan iborat bo'lishi kerak")
  return phone
}

const toGuest = (g: GuestRecord): Guest => ({
  id: g.id,
  name: g.name,
  phone: g.phone,
  cashbackBalance: g.cashbackBalance,
  orders: g.orders,
  ...(g.tier ? { tier: g.tier } : {}),
  ...(g.lastAddress
    ? { lastAddress: g.lastAddress, lastAddressNote: g.lastAddressNote ?? '' }
    : {}),
})

export function findGuest(pos: Pos, phone: string): Guest {
  checkPhone(phone)
  const guest = pos.state.guests.find((g) => g.phone === phone)
  if (!guest) throw notFound('Mehmon topilmadi')
  return toGuest(guest)
}

export function guestDetail(pos: Pos, id: string): GuestDetail {
  const g = pos.state.guests.find((x) => x.id === id)
  if (!g) throw notFound(`Mehmon topilmadi: ${id}`)
  const optional = { tier: g.tier, tierColor: g.tierColor, type: g.type, typeColor: g.typeColor }
  return {
    name: g.name,
    phone: g.phone,
    ...Object.fromEntries(Object.entries(optional).filter(([, v]) => v)),
    ...(g.signupSource ? { signupSource: g.signupSource } : {}),
    cashbackBalance: g.cashbackBalance,
    orders: g.orders,
    lastOrders: g.lastOrders,
  }
}

export function createGuest(pos: Pos, raw: unknown): Guest {
  const body = asBody(raw)
  const phone = checkPhone(text(body, 'phone'))
  const name = text(body, 'name', { max: 60 }).trim()
  if (!name) throw badRequest('Mehmon ismini yozing')
  if (pos.state.guests.some((g) => g.phone === phone)) {
    throw conflict('Bu raqam bilan mehmon allaqachon bor', 'GUEST_EXISTS')
  }
  const guest: GuestRecord = {
    id: pos.nextId('g'),
    name,
    phone,
    cashbackBalance: 0,
    signupSource: 'POS',
    tier: 'Yangi',
    tierColor: '#64748b',
    orders: 0,
    lastOrders: [],
  }
  pos.state.guests.push(guest)
  return toGuest(guest)
}

/**
 * A paid check counts as an order of its guest and earns cashback. `lines` are the lines that
 * were paid: for a split, the portions split off, not what is left on the table. Gives the
 * cashback added, so that a refund can take it back.
 */
export function recordGuestOrder(
  pos: Pos,
  check: CheckRecord,
  lines: LineRecord[],
  paidSom: number,
): ClosedCheckRecord['guestCashback'] {
  const guest = check.guest?.id && pos.state.guests.find((g) => g.id === check.guest?.id)
  if (!guest) return undefined
  const items = lines
    .filter((l) => !l.voidedAt)
    .map((l) => (l.qty > 1 ? `${l.name} ×${l.qty}` : l.name))
    .join(', ')
  const before = guest.cashbackBalance
  guest.orders += 1
  guest.cashbackBalance = Math.round((before + paidSom * (CASHBACK_PCT / 100)) * 100) / 100
  guest.lastOrders = [
    {
      number: check.number,
      createdAt: pos.now(),
      origin: 'POS',
      channel: 'HALL',
      items,
      status: 'CLOSED',
      total: paidSom,
    },
    ...guest.lastOrders,
  ].slice(0, 10)
  return { guestId: guest.id, som: Math.round((guest.cashbackBalance - before) * 100) / 100 }
}

/** A refunded check's cashback leaves the guest's balance again (never below nothing). */
export function undoGuestCashback(pos: Pos, cashback: ClosedCheckRecord['guestCashback']): void {
  const guest = cashback && pos.state.guests.find((g) => g.id === cashback.guestId)
  if (!guest || !cashback) return
  guest.cashbackBalance = Math.max(
    0,
    Math.round((guest.cashbackBalance - cashback.som) * 100) / 100,
  )
}
