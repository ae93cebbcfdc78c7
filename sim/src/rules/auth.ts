// Sign-in by PIN, bearer tokens, permissions and manager confirmation.
import { randomBytes } from 'node:crypto'
import type { Session } from 'tormo-contract'
import { badRequest, forbidden, unauthorized } from '../http/errors.ts'
import type { StaffMember } from '../model.ts'
import type { Pos } from '../pos.ts'

export interface Caller {
  token: string
  staff: StaffMember
}

export function signIn(pos: Pos, pin: string): Session {
  if (!/^\d{1,12}$/.test(pin)) throw badRequest("PIN faqat raqamlardan iborat bo'lishi kerak")
  const staff = pos.state.staff.find((s) => s.pin === pin)
  if (!staff) throw unauthorized("PIN noto'g'ri")
  // Standard base64 on purpose: tokens then carry "+" and "/", which clients must encode.
  const token = randomBytes(24).toString('base64')
  pos.state.sessions.set(token, { token, staffId: staff.staffId, createdAt: pos.now() })
  return {
    token,
    perms: [...staff.perms],
    lang: staff.lang,
    name: staff.name,
    staffId: staff.staffId,
  }
}

export function signOut(pos: Pos, token: string): void {
  pos.state.sessions.delete(token)
}

/** The caller behind a token; 401 when the token is unknown or ended. */
export function callerOf(pos: Pos, token: string | undefined): Caller {
  const session = token ? pos.state.sessions.get(token) : undefined
  const staff = session && pos.state.staff.find((s) => s.staffId === session.staffId)
  if (!session || !staff) throw unauthorized('Sessiya tugagan. PIN kodni qayta kiriting')
  return { token: session.token, staff }
}

export function bearerToken(header: string | undefined): string | undefined {
  const match = /^Bearer\s+(.+)$/i.exec(header ?? '')
  return match?.[1]?.trim()
}

const permissionNames: Record<string, string> = {
  'shift.manage': 'smenani boshqarish',
  'pay.accept': "to'lov qabul qilish",
  'orders.external': 'tashqi buyurtmalar',
  'bill.print': 'hisob chiqarish',
}

export function requirePerm(caller: Caller, perm: string): void {
  if (!caller.staff.perms.includes(perm)) {
    throw forbidden(
      `Sizda bu amal uchun ruxsat yo'q (${permissionNames[perm] ?? perm})`,
      'PERMISSION_DENIED',
    )
  }
}

/**
 * A protected operation goes ahead only with a manager's PIN. Without one the answer is 403
 * naming what needs confirming, so the station can ask for it; a PIN that is not a manager's
 * is another 403 with its own message.
 */
export function confirmByManager(pos: Pos, managerPin: string, what: string): StaffMember {
  if (managerPin === '') {
    throw forbidden(`${what}: menejer tasdig'i kerak`, 'MANAGER_PIN_REQUIRED')
  }
  const manager = pos.state.staff.find((s) => s.pin === managerPin && s.role === 'manager')
  if (!manager) throw forbidden("Menejer PIN kodi noto'g'ri", 'MANAGER_PIN_INVALID')
  return manager
}
