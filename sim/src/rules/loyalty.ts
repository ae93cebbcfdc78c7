// The link to the loyalty service (Velmora): its status, linking with a code, guest lookup and
// applying its rules to a check. The stand-in plays the service too: a guest's tier gives a
// percentage discount, a balance may be spent with a manager's PIN, 5 % of what is paid in
// money is earned as cashback, and a birthday gift whose dish is not on the menu is reported.
import type { LoyaltyApplyResult, LoyaltyGuest, LoyaltyStatus } from 'tormo-contract'
import { badRequest, conflict, notFound, unavailable } from '../http/errors.ts'
import { asBody, integer, list, text } from '../http/fields.ts'
import type { CheckRecord, ClosedCheckRecord, LoyaltyGuestRecord } from '../model.ts'
import type { Pos } from '../pos.ts'
import { confirmByManager, requirePerm, type Caller } from './auth.ts'
import { checkSignature, lineSum, liveLines, requireCheck } from './checks.ts'
import { checkPhone } from './guests.ts'
import { checkAmounts, percentOf } from './money.ts'

/** The code the demo loyalty screen shows on its staff page. */
export const DEMO_LINK_CODE = '482916'
const EARN_PCT = 5
const EARN_WALLET = 'Keshbek'

export function loyaltyStatus(pos: Pos): LoyaltyStatus {
  const link = pos.state.loyalty
  return {
    connected: link.connected,
    reachable: link.connected && link.reachable,
    status: { syncStale: link.syncStale },
  }
}

function requireReachable(pos: Pos): void {
  const link = pos.state.loyalty
  if (!link.connected) throw conflict('Velmora ulanmagan', 'LOYALTY_NOT_CONNECTED')
  if (!link.reachable) throw unavailable('Velmora javob bermayapti', 'LOYALTY_UNREACHABLE')
}

export function connectLoyalty(pos: Pos, raw: unknown): void {
  const body = asBody(raw)
  const port = integer(body, 'port', { min: 1, max: 65535 })
  const code = text(body, 'code', { max: 64 }).trim()
  const managerPin = text(body, 'managerPin', { optional: true, max: 12 })
  const link = pos.state.loyalty
  if (!code) throw badRequest('Kodni kiriting')
  // Linking anew over a working link replaces it, which only a manager may do.
  if (link.connected) confirmByManager(pos, managerPin, 'Velmora ulanishini almashtirish')
  if (!link.reachable || port !== link.port) {
    throw unavailable(`Velmora ${port}-portda javob bermadi`, 'LOYALTY_UNREACHABLE')
  }
  if (code !== DEMO_LINK_CODE) throw badRequest("Kod noto'g'ri yoki muddati o'tgan", 'BAD_CODE')
  link.connected = true
}

export function loyaltyGuest(pos: Pos, phone: string): LoyaltyGuest {
  checkPhone(phone)
  requireReachable(pos)
  const guest = pos.state.loyaltyGuests.find((g) => g.phone === phone)
  if (!guest) throw notFound('Velmora mehmoni topilmadi')
  return {
    id: guest.id,
    firstName: guest.firstName,
    lastName: guest.lastName,
    available: { ...guest.available },
  }
}

function parseSpend(raw: unknown): { kind: string; amount: number } | undefined {
  const entries = list(asBody(raw), 'spend', { optional: true })
  if (entries.length > 1) throw badRequest('Faqat bitta balansdan yechish mumkin')
  if (entries.length === 0) return undefined
  const body = asBody(entries[0])
  return { kind: text(body, 'kind', { max: 64 }), amount: integer(body, 'amount', { min: 1 }) }
}

export function applyLoyalty(
  pos: Pos,
  caller: Caller,
  tableId: string,
  raw: unknown,
): LoyaltyApplyResult {
  requirePerm(caller, 'pay.accept')
  const body = asBody(raw)
  const guestId = text(body, 'guestId', { optional: true, max: 64 })
  const managerPin = text(body, 'managerPin', { optional: true, max: 12 })
  const spend = parseSpend(raw)
  const check = requireCheck(pos, tableId)
  requireReachable(pos)
  if (check.lines.some((l) => l.round === 0)) {
    throw conflict('Avval taomlarni oshxonaga yuboring', 'UNSENT_LINES')
  }
  const guest = guestId ? findLoyaltyGuest(pos, guestId) : undefined
  if (spend) {
    if (!guest) throw badRequest('Balansdan yechish uchun mehmonni toping')
    if (spend.amount > (guest.available[spend.kind] ?? 0)) {
      throw badRequest("Balansdan ko'p", 'SPEND_TOO_MUCH')
    }
  }
  if (!pos.state.loyalty.rules) return { result: null, giftsMissing: [], available: false }

  const base = checkAmounts({
    subtotal: lineSum(liveLines(check)),
    discountPct: check.discountPct,
    servicePct: 0,
  })
  const discount = guest ? percentOf(base.total, guest.discountPct) : 0
  const afterDiscount = checkAmounts({
    subtotal: base.subtotal,
    discountPct: check.discountPct,
    servicePct: pos.servicePctOf(tableId),
    loyaltyDiscount: discount,
  }).total
  if (spend && spend.amount > afterDiscount) {
    throw badRequest("Yechiladigan summa chek summasidan ko'p", 'SPEND_TOO_MUCH')
  }
  if (spend) confirmByManager(pos, managerPin, 'Balansdan yechish')
  const spent = spend?.amount ?? 0
  const earn = guest
    ? [{ wallet: EARN_WALLET, amount: percentOf(afterDiscount - spent, EARN_PCT) }]
    : []
  pos.state.seq.id += 1
  check.loyalty = {
    ref: `VLM-${pos.state.seq.id}`,
    guestId: guest?.id ?? '',
    discount,
    spend: spent,
    spendKind: spend?.kind ?? '',
    earn,
    signature: checkSignature(check),
  }
  pos.tableChanged(tableId)
  return {
    result: { discountTotal: discount, spendTotal: spent, earn },
    giftsMissing: guest?.giftMissing ? [guest.giftMissing] : [],
    available: true,
  }
}

export function removeLoyalty(pos: Pos, caller: Caller, tableId: string): void {
  requirePerm(caller, 'pay.accept')
  const check = requireCheck(pos, tableId)
  delete check.loyalty
  pos.tableChanged(tableId)
}

function findLoyaltyGuest(pos: Pos, id: string): LoyaltyGuestRecord {
  const guest = pos.state.loyaltyGuests.find((g) => g.id === id)
  if (!guest) throw notFound(`Velmora mehmoni topilmadi: ${id}`)
  return guest
}

/** On payment: the spent balance leaves the guest's wallet and the earned bonus arrives. */
export function settleLoyalty(
  pos: Pos,
  check: CheckRecord,
): Pick<ClosedCheckRecord, 'loyaltySpend' | 'loyaltyEarn'> {
  const applied = check.loyalty
  const guest = applied?.guestId
    ? pos.state.loyaltyGuests.find((g) => g.id === applied.guestId)
    : undefined
  if (!applied || !guest) return {}
  if (applied.spend > 0) {
    guest.available[applied.spendKind] = (guest.available[applied.spendKind] ?? 0) - applied.spend
  }
  for (const e of applied.earn)
    guest.available[e.wallet] = (guest.available[e.wallet] ?? 0) + e.amount
  const earned = applied.earn.filter((e) => e.amount > 0)
  return {
    ...(applied.spend > 0
      ? { loyaltySpend: { guestId: guest.id, kind: applied.spendKind, amount: applied.spend } }
      : {}),
    ...(earned.length ? { loyaltyEarn: earned.map((e) => ({ guestId: guest.id, ...e })) } : {}),
  }
}

/**
 * On a refund the check's loyalty is undone: the spent balance goes back and the bonus earned
 * on it is taken back (never below nothing, should the guest have spent it meanwhile).
 */
export function undoLoyalty(pos: Pos, check: ClosedCheckRecord): void {
  const find = (id: string) => pos.state.loyaltyGuests.find((g) => g.id === id)
  const spent = check.loyaltySpend
  const spender = spent && find(spent.guestId)
  if (spent && spender) {
    spender.available[spent.kind] = (spender.available[spent.kind] ?? 0) + spent.amount
  }
  for (const e of check.loyaltyEarn ?? []) {
    const guest = find(e.guestId)
    if (guest) guest.available[e.wallet] = Math.max(0, (guest.available[e.wallet] ?? 0) - e.amount)
  }
}
