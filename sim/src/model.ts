// The stand-in's in-memory business records. They are richer than what goes on the wire
// (records.ts): the answers are built from them by the views in rules/views.ts.
import type {
  Aggregator,
  GuestOrder,
  LoyaltyMissingGift,
  Menu,
  OnlineOrder,
  PaymentMethod,
  PrintJob,
} from 'tormo-contract'

export type Role = 'cashier' | 'waiter' | 'manager'

export interface StaffMember {
  staffId: string
  name: string
  pin: string
  role: Role
  lang: 'uz' | 'ru'
  perms: string[]
}

export interface SessionRecord {
  token: string
  staffId: string
  createdAt: string
}

export interface HallRecord {
  id: string
  name: string
  /** Service charge of the hall, in percent. */
  servicePct: number
}

export interface TableRecord {
  id: string
  name: string
  hallId: string
  capacity: number
  /** Tied to guest QR ordering. */
  hasCloud: boolean
}

export interface LineRecord {
  id: string
  menuItemId: string
  name: string
  qty: number
  unitPrice: number
  round: number
  addedBy: string
  addedByName: string
  comment: string
  modifiers: { optionId: string; name: string; quantity: number }[]
  /** The channel that created the line: "TORMO" for the station, "QR" for guest ordering. */
  source: string
  voidedAt?: string
  voidReason?: string
  voidedBy?: string
}

export interface LoyaltyApplied {
  ref: string
  guestId: string
  discount: number
  spend: number
  spendKind: string
  earn: { wallet: string; amount: number }[]
  /** The check as it was when loyalty was applied; any later change makes it stale. */
  signature: string
}

export interface CheckRecord {
  id: string
  number: number
  tableId: string
  openedAt: string
  openedBy: string
  openedByName: string
  lines: LineRecord[]
  /** Kitchen sends made so far. */
  rounds: number
  guests: number
  guest?: { id: string; name: string; phone: string }
  discountPct: number
  /** The last printed bill and what it showed; a later change makes it outdated. */
  bill?: { at: string; signature: string }
  loyalty?: LoyaltyApplied
}

export interface ClosedCheckRecord {
  id: string
  number: number
  tableName: string
  shiftNumber: number
  closedAt: string
  closedBy: string
  /** Minor units actually taken, per method (cash net of change). */
  taken: Record<PaymentMethod, number>
  paid: number
  refundedAt?: string
  refundReason?: string
  /** The shift in which the refund was made (it counts there). */
  refundShiftNumber?: number
  /** Loyalty balance spent on the check, given back to the guest on a refund. */
  loyaltySpend?: { guestId: string; kind: string; amount: number }
  /** Loyalty bonus earned on the check, taken back on a refund. */
  loyaltyEarn?: { guestId: string; wallet: string; amount: number }[]
  /** The restaurant's own cashback the check earned its guest (so'm), taken back on a refund. */
  guestCashback?: { guestId: string; som: number }
}

export interface VoidRecord {
  shiftNumber: number
  amount: number
}

export interface ShiftRecord {
  number: number
  openedBy: string
  openedAt: string
  /** Minor units. */
  openingCash: number
  closedAt?: string
  /** Who closed the shift, for the message another station gets when it tries again. */
  closedBy?: string
  countedCash?: number
}

export interface GuestRecord {
  id: string
  name: string
  phone: string
  /** So'm; may have a fraction. */
  cashbackBalance: number
  tier?: string
  tierColor?: string
  type?: string
  typeColor?: string
  signupSource?: string
  /** Orders placed so far; `lastOrders` holds only the latest. */
  orders: number
  lastOrders: GuestOrder[]
  /** The address of the guest's last delivery, remembered for the next one. */
  lastAddress?: string
  lastAddressNote?: string
}

export interface LoyaltyGuestRecord {
  id: string
  phone: string
  firstName: string
  lastName: string
  /** Discount of the guest's tier, in percent. */
  discountPct: number
  available: Record<string, number>
  /** A gift granted by the rules whose dish is not on the menu. */
  giftMissing?: LoyaltyMissingGift
}

export interface LoyaltyLink {
  connected: boolean
  reachable: boolean
  syncStale: boolean
  /** False when the loyalty service has no rules to apply. */
  rules: boolean
  port: number
}

export interface PrintJobRecord extends PrintJob {
  status: 'printed' | 'failed'
}

export interface PosState {
  staff: StaffMember[]
  sessions: Map<string, SessionRecord>
  halls: HallRecord[]
  tables: TableRecord[]
  menu: Required<Menu>
  checks: Map<string, CheckRecord>
  closedChecks: ClosedCheckRecord[]
  voids: VoidRecord[]
  shifts: ShiftRecord[]
  guests: GuestRecord[]
  loyaltyGuests: LoyaltyGuestRecord[]
  loyalty: LoyaltyLink
  online: OnlineOrder[]
  aggregators: Aggregator[]
  printJobs: PrintJobRecord[]
  printerFailing: boolean
  syncOnline: boolean
  healthOk: boolean
  appearance: { pinLength: number; pinImage: string }
  /** Counters for ids and numbers. */
  seq: { id: number; check: number; order: number; shift: number; print: number }
}
