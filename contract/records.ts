// The records that the POS server (tormod) and the cashier station exchange, defined once and
// imported by both the web app and the stand-in server, so that neither side can drift.
// Types only: this file holds no runtime code.
//
// Money is an integer in minor units (hundredths of a so'm) unless a field says "whole so'm".
// Times are ISO-8601 texts; identifiers are texts. A field marked optional may be absent on the
// wire; the comment says what its absence means.

// ---------------------------------------------------------------------------------------------
// Session, appearance, health, status, live events

/** Permission strings that the station tests. */
export type Permission = 'shift.manage' | 'pay.accept' | 'orders.external' | 'bill.print'

/** Answer of POST /api/session. Other fields the server sends are kept and not read. */
export interface Session {
  token: string
  perms: string[]
  /** "uz" or "ru" takes effect while signed in; anything else is ignored. */
  lang: string
  name: string
  staffId: string
}

/** Body of POST /api/session. */
export interface SessionRequest {
  pin: string
}

/** Answer of GET /api/appearance (served without a session). */
export interface Appearance {
  /** 4 to 6 fixes the PIN length; anything else means free length. */
  pinLength: number
  /** Picture beside the PIN pad; empty for none. */
  pinImage: string
}

/** Answer of GET /healthz (served without a session). */
export interface Health {
  ok: boolean
  branch?: string
  version?: string
}

/** One print job of the server's queue; the station reads only `id`. */
export interface PrintJob {
  id: string
  /** What was printed: "BILL", "X_REPORT", "Z_REPORT". */
  kind?: string
  /** Human-readable subject, e.g. the table or shift. */
  title?: string
  createdAt?: string
  error?: string
}

/** Answer of GET /api/status. A missing `sync` or `failedPrints` counts as no information. */
export interface StationStatus {
  sync?: { online: boolean }
  failedPrints?: PrintJob[]
}

/** Event kinds the server announces; handlers ignore kinds they do not know. */
export type LiveEventKind = 'table' | 'catalog' | 'online' | 'shift'

/** The data of one message of GET /api/events?token=. */
export interface LiveEvent {
  kind: LiveEventKind | (string & {})
  /** The table's id, for kind "table". */
  id?: string
}

/** The JSON body of a failed answer; every field is optional. */
export interface ErrorBody {
  message?: string
  code?: string
  error?: string
}

// ---------------------------------------------------------------------------------------------
// Floor

/** Answer of GET /api/floor. */
export interface Floor {
  halls: Hall[]
  /** Absent counts as empty. */
  tables?: FloorTable[]
}

export interface Hall {
  id: string
  name: string
}

/** One order line as the floor's order card shows it. */
export interface FloorLine {
  qty: number
  name: string
  /** 0 = not yet sent to the kitchen; 1 and up = the kitchen send it went out with. */
  round: number
  /** The channel that created the line; absent means "TORMO", the cashier station. */
  source?: string
}

export interface FloorTable {
  id: string
  name: string
  hallId: string
  /** Non-empty while the table has an open check. */
  checkId?: string
  openedAt?: string
  /** Staff id of who opened the check. */
  openedBy?: string
  openedByName?: string
  total?: number
  /** Order lines not yet sent to the kitchen. */
  unsent?: number
  /** Set once the bill has been printed; empty otherwise. */
  billAt?: string
  /** Tied to guest QR ordering. */
  hasCloud?: boolean
  capacity?: number
  /** Absent counts as empty. */
  lines?: FloorLine[]
}

// ---------------------------------------------------------------------------------------------
// Table view and check

/** Answer of GET /api/tables/{id}, and of add items, send and bill. */
export interface TableView {
  table: { id: string; name: string; hallId: string }
  /** Null or absent while the table is free. */
  check?: TableCheck | null
  /** Every line of the check, voided ones included, in server order. */
  items: CheckLine[]
  /** Amount to pay: after discount, service charge and what a loyalty balance pays. */
  total: number
  /** Every discount: the percentage discount and the loyalty discount together. */
  discount: number
  discountPct: number
  service: number
  servicePct: number
  /** The live lines before discount and service; absent from servers that do not send it. */
  subtotal?: number
  /** The part of `discount` given by the loyalty rules; absent counts as 0. */
  loyaltyDiscount?: number
  /** Paid from the guest's loyalty balance, already taken off `total`; absent counts as 0. */
  loyaltySpend?: number
  /** The check changed after loyalty was applied. */
  loyaltyStale: boolean
}

/** How a print the station asked for went: on paper, or kept in the queue as failed. */
export interface PrintOutcome {
  jobId: string
  status: 'PRINTED' | 'FAILED'
}

/** Answer of POST /api/tables/{id}/bill: the table, and what became of its printed bill. */
export interface BillAnswer extends TableView {
  /** Absent from a server that does not say; the station then claims no outcome. */
  print?: PrintOutcome
}

export interface TableCheck {
  number: number | string
  /** 0 or absent means not set. */
  guests?: number
  guestName?: string
  /** Digits with the 998 country code. */
  guestPhone?: string
  guestId?: string
  discountPct?: number
  /** Non-empty while loyalty is applied to the check. */
  loyaltyRef?: string
}

export interface CheckLineModifier {
  name: string
  quantity: number
}

export interface CheckLine {
  id: string
  qty: number
  name: string
  /** Price of one portion, modifiers included. */
  unitPrice: number
  /** 0 = unsent (deletable); 1 and up = the kitchen send that carried it. */
  round: number
  addedByName: string
  comment: string
  modifiers: CheckLineModifier[]
  voidedAt?: string
  voidReason?: string
  voidedBy?: string
}

// ---------------------------------------------------------------------------------------------
// Menu and order-line requests

/** Answer of GET /api/menu. */
export interface Menu {
  /** Absent counts as empty. */
  categories?: MenuCategory[]
  /** Absent counts as empty. */
  items?: MenuItem[]
}

export interface MenuCategory {
  id: string
  name: string
  sort: number
}

export interface MenuItem {
  id: string
  name: string
  categoryId: string
  /** Absent counts as 0. */
  price?: number
  /** Picture address; empty or absent means none. */
  image?: string
  /** On the stop list: shown, cannot be ordered. */
  stopped?: boolean
  /** Exactly false hides the item; absent counts as available. */
  available?: boolean
  sort: number
  /** In display order; absent means none. */
  groups?: ModifierGroup[]
}

export interface ModifierGroup {
  id: string
  name: string
  /** Absent counts as 0. */
  min?: number
  /** 1 makes a single choice; 0 or absent means no limit. */
  max?: number
  required?: boolean
  options: ModifierOption[]
}

export interface ModifierOption {
  id: string
  name: string
  /** Surcharge per pick; absent counts as 0. */
  price?: number
  stopped?: boolean
}

export interface ItemRequestModifier {
  optionId: string
  qty: number
}

/** One order line to add: an element of the `items` of add items and of an external order. */
export interface ItemRequest {
  menuItemId: string
  /** 1..99 */
  qty: number
  /** Trimmed, at most 200 characters; empty when none. */
  comment: string
  /** In the order in which the options were picked. */
  modifiers: ItemRequestModifier[]
}

/** Body of POST /api/tables/{id}/items. */
export interface AddItemsRequest {
  items: ItemRequest[]
}

// ---------------------------------------------------------------------------------------------
// Payment

export type PaymentMethod = 'CASH' | 'CARD' | 'ONLINE'

export interface Payment {
  method: PaymentMethod
  /** Whole so'm, as entered. */
  amount: number
}

/** A part of a check line: the line's id and the portions taken from it. */
export interface LinePortion {
  id: string
  qty: number
}

/** Body of POST /api/tables/{id}/pay. */
export interface PayRequest {
  payments: Payment[]
}

/** Body of POST /api/tables/{id}/split-pay. */
export interface SplitPayRequest {
  items: LinePortion[]
  payments: Payment[]
}

/** Answer of pay and split-pay. */
export interface PayResult {
  /** Change to hand back, in minor units. */
  change: number
}

// ---------------------------------------------------------------------------------------------
// Table actions and voids (a manager may have to confirm: the server answers 403 until
// `managerPin` holds a manager's PIN)

/** Carried by every operation that a manager may have to confirm; empty on the first try. */
export interface ManagerConfirm {
  managerPin: string
}

/** The fields of each table action, by its path segment. */
export interface TableActionFields {
  move: { tableId: string }
  merge: { tableId: string }
  transfer: { tableId: string; items: LinePortion[] }
  discount: { percent: number }
  guests: { guests: number }
}

export type TableActionKind = keyof TableActionFields

/** Body of POST /api/tables/{id}/{action}. */
export type TableActionRequest<K extends TableActionKind = TableActionKind> = TableActionFields[K] &
  ManagerConfirm

/** Body of POST /api/items/{id}/void. */
export interface VoidRequest extends ManagerConfirm {
  reason: string
}

// ---------------------------------------------------------------------------------------------
// External orders

export type OnlineOrderMode = 'PICKUP' | 'DELIVERY' | 'AGGREGATOR'

export interface OnlineOrderLine {
  qty: number
  name: string
}

export interface OnlineOrder {
  id: string
  number?: number
  /** "PICKUP" (any case) is pickup; any other value is shown as delivery. */
  mode: string
  createdAt: string
  customerName?: string
  customerPhone?: string
  address?: string
  platform?: string
  channel?: string
  source?: string
  items?: OnlineOrderLine[]
  comment?: string
  paid: boolean
  total: number
}

/** Answer of GET /api/online. */
export interface OnlineOrdersAnswer {
  orders: OnlineOrder[]
}

export interface Aggregator {
  id: string
  title: string
}

/** Answer of GET /api/online/aggregators. */
export interface AggregatorsAnswer {
  items?: Aggregator[]
}

/** Body of POST /api/online. */
export interface CreateOnlineRequest {
  mode: OnlineOrderMode
  /** The aggregator's id in "AGGREGATOR" mode, else empty. */
  aggregatorId: string
  customerName: string
  customerPhone: string
  /** Trimmed, in "DELIVERY" mode; else empty. */
  address: string
  addressComment: string
  comment: string
  paymentMethod: 'CARD' | 'CASH'
  items: ItemRequest[]
}

// ---------------------------------------------------------------------------------------------
// Guests (amounts in whole so'm)

export interface Guest {
  id: string
  /** May be empty. */
  name: string
  /** Normally "998" followed by nine digits. */
  phone: string
  /** In so'm. */
  cashbackBalance: number
  /** Absent counts as 0. */
  orders?: number
  tier?: string
  /** Where the guest's last delivery went, and the note for its courier; absent when none. */
  lastAddress?: string
  lastAddressNote?: string
}

export interface GuestOrder {
  number?: number
  createdAt: string
  /** "POS" for orders taken at a till. */
  origin: string
  /** "SITE_DELIVERY", "SITE_PICKUP", "AGGREGATOR", or anything else for the hall. */
  channel: string
  /** A ready-made summary of the order's items. */
  items?: string
  /** "CANCELLED" and "FAILED" mark orders that did not go through. */
  status: string
  /** In so'm. */
  total: number
}

/** Answer of GET /api/guests/{id}. */
export interface GuestDetail {
  name: string
  phone: string
  tier?: string
  /** A hex colour such as "#7c3aed"; anything else falls back to the theme. */
  tierColor?: string
  type?: string
  typeColor?: string
  /** A source code such as "SITE", "QR", "TG_AI"; used only when `type` is empty. */
  signupSource?: string
  /** In so'm. */
  cashbackBalance: number
  orders?: number
  lastOrders?: GuestOrder[]
}

/** Body of POST /api/guests. */
export interface CreateGuestRequest {
  phone: string
  name: string
}

/** Body of POST /api/tables/{id}/guest; all three empty detach the guest. */
export interface AttachGuestRequest {
  id: string
  name: string
  phone: string
}

// ---------------------------------------------------------------------------------------------
// Loyalty

/** Answer of GET /api/loyalty. */
export interface LoyaltyStatus {
  connected: boolean
  reachable: boolean
  status?: LoyaltyStatusDetails
}

export interface LoyaltyStatusDetails {
  /** The loyalty service has not reached its cloud for 24 hours; balances may be stale. */
  syncStale?: boolean
}

/** Body of POST /api/loyalty/connect. */
export interface LoyaltyConnectRequest {
  port: number
  code: string
  /** Possibly empty. */
  managerPin: string
}

/** Answer of GET /api/loyalty/guests?phone=. */
export interface LoyaltyGuest {
  id: string
  firstName?: string
  lastName?: string
  /** Spendable balance per kind, in minor units; only entries above 0 count. */
  available?: Record<string, number>
}

export interface LoyaltySpend {
  kind: string
  /** Minor units. */
  amount: number
}

/** Body of POST /api/tables/{id}/loyalty. */
export interface LoyaltyApplyRequest {
  /** Empty when no guest was found. */
  guestId: string
  /** Possibly empty. */
  managerPin: string
  /** Only when an amount is to be spent: one entry. */
  spend?: LoyaltySpend[]
}

export interface LoyaltyEarn {
  wallet: string
  amount: number
}

export interface LoyaltyResult {
  discountTotal: number
  spendTotal: number
  earn?: LoyaltyEarn[]
}

/** A gift granted by the rules whose dish is not on the menu; only the list's length is read. */
export interface LoyaltyMissingGift {
  name: string
}

/** Answer of POST /api/tables/{id}/loyalty. */
export interface LoyaltyApplyResult {
  /** Null or absent when nothing was applied. */
  result?: LoyaltyResult | null
  giftsMissing?: LoyaltyMissingGift[]
  /** False when there were no rules to apply; the check stays at full price. */
  available: boolean
}

// ---------------------------------------------------------------------------------------------
// Shift, closed checks and refunds

export interface Shift {
  number: number
  /** Name of who opened the shift. */
  openedBy: string
  openedAt: string
  openingCash: number
  /** Set once the shift is closed. */
  closedAt?: string
}

/** Running totals of a shift; every field absent counts as 0. */
export interface ShiftStats {
  checks?: number
  byMethod?: Partial<Record<PaymentMethod, number>>
  revenue?: number
  voids?: number
  voidSum?: number
  refunds?: number
  refundSum?: number
}

export interface ShiftReport {
  shift: Shift
  stats?: ShiftStats
  expectedCash: number
  openChecks: number
}

/** Answer of GET /api/shift and POST /api/shift/open, /x, /close. */
export interface ShiftAnswer {
  /** Null or absent when no shift is open. */
  report?: ShiftReport | null
}

/** Body of POST /api/shift/open and /close. */
export interface ShiftCashRequest {
  /** Whole so'm; 0 when nothing was typed. */
  cash: number
}

export interface ClosedCheck {
  id: string
  number: number
  /** The table's name. */
  table: string
  closedAt: string
  paid: number
  refundedAt?: string
}

/** Answer of GET /api/checks/closed. */
export interface ClosedChecksAnswer {
  items: ClosedCheck[]
}

/** Body of POST /api/checks/{id}/refund: the whole check is refunded. */
export interface RefundRequest extends ManagerConfirm {
  reason: string
}
