// The records that the POS server (tormod) and the cashier station exchange, defined once and
// imported by both the web app and the stand-in server, so that neither side can drift.
// Every record the station reads from the server is a schema in `schemas/`, which the station
// checks each answer against; its type here is derived from that schema, so the check and the
// type cannot drift either. This file holds no runtime code: the schemas load only where used.
//
// Money is an integer in minor units (hundredths of a so'm) unless a field says "whole so'm".
// Times are ISO-8601 texts; identifiers are texts. A field marked optional may be absent on the
// wire; the comment says what its absence means.

import type { InferOutput } from 'valibot'
import type * as station from './schemas/station.ts'
import type * as floor from './schemas/floor.ts'
import type * as table from './schemas/table.ts'
import type * as menu from './schemas/menu.ts'
import type * as online from './schemas/online.ts'
import type * as guests from './schemas/guests.ts'
import type * as loyalty from './schemas/loyalty.ts'
import type * as shift from './schemas/shift.ts'

// ---------------------------------------------------------------------------------------------
// Records the server answers with, one per schema

export type Session = InferOutput<typeof station.SessionSchema>
export type Appearance = InferOutput<typeof station.AppearanceSchema>
export type Health = InferOutput<typeof station.HealthSchema>
export type PrintJob = InferOutput<typeof station.PrintJobSchema>
export type StationStatus = InferOutput<typeof station.StationStatusSchema>

export type Floor = InferOutput<typeof floor.FloorSchema>
export type Hall = InferOutput<typeof floor.HallSchema>
export type FloorLine = InferOutput<typeof floor.FloorLineSchema>
export type FloorTable = InferOutput<typeof floor.FloorTableSchema>

export type TableView = InferOutput<typeof table.TableViewSchema>
export type TableCheck = InferOutput<typeof table.TableCheckSchema>
export type CheckLine = InferOutput<typeof table.CheckLineSchema>
export type CheckLineModifier = InferOutput<typeof table.CheckLineModifierSchema>
export type PrintOutcome = InferOutput<typeof table.PrintOutcomeSchema>
export type BillAnswer = InferOutput<typeof table.BillAnswerSchema>
export type PayResult = InferOutput<typeof table.PayResultSchema>

export type Menu = InferOutput<typeof menu.MenuSchema>
export type MenuCategory = InferOutput<typeof menu.MenuCategorySchema>
export type MenuItem = InferOutput<typeof menu.MenuItemSchema>
export type ModifierGroup = InferOutput<typeof menu.ModifierGroupSchema>
export type ModifierOption = InferOutput<typeof menu.ModifierOptionSchema>

export type OnlineOrder = InferOutput<typeof online.OnlineOrderSchema>
export type OnlineOrderLine = InferOutput<typeof online.OnlineOrderLineSchema>
export type OnlineOrdersAnswer = InferOutput<typeof online.OnlineOrdersAnswerSchema>
export type Aggregator = InferOutput<typeof online.AggregatorSchema>
export type AggregatorsAnswer = InferOutput<typeof online.AggregatorsAnswerSchema>

export type Guest = InferOutput<typeof guests.GuestSchema>
export type GuestOrder = InferOutput<typeof guests.GuestOrderSchema>
export type GuestDetail = InferOutput<typeof guests.GuestDetailSchema>

export type LoyaltyStatus = InferOutput<typeof loyalty.LoyaltyStatusSchema>
export type LoyaltyGuest = InferOutput<typeof loyalty.LoyaltyGuestSchema>
export type LoyaltyEarn = InferOutput<typeof loyalty.LoyaltyEarnSchema>
export type LoyaltyResult = InferOutput<typeof loyalty.LoyaltyResultSchema>
export type LoyaltyMissingGift = InferOutput<typeof loyalty.LoyaltyMissingGiftSchema>
export type LoyaltyApplyResult = InferOutput<typeof loyalty.LoyaltyApplyResultSchema>

export type Shift = InferOutput<typeof shift.ShiftSchema>
export type ShiftStats = InferOutput<typeof shift.ShiftStatsSchema>
export type ShiftReport = InferOutput<typeof shift.ShiftReportSchema>
export type ShiftAnswer = InferOutput<typeof shift.ShiftAnswerSchema>
export type ClosedCheck = InferOutput<typeof shift.ClosedCheckSchema>
export type ClosedChecksAnswer = InferOutput<typeof shift.ClosedChecksAnswerSchema>

// ---------------------------------------------------------------------------------------------
// Session, appearance, health, status, live events

/** Permission strings that the station tests. */
export type Permission = 'shift.manage' | 'pay.accept' | 'orders.external' | 'bill.print'

/** Body of POST /api/session. */
export interface SessionRequest {
  pin: string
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
// Menu and order-line requests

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

/** Body of POST /api/loyalty/connect. */
export interface LoyaltyConnectRequest {
  port: number
  code: string
  /** Possibly empty. */
  managerPin: string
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

// ---------------------------------------------------------------------------------------------
// Shift, closed checks and refunds

/** Body of POST /api/shift/open and /close. */
export interface ShiftCashRequest {
  /** Whole so'm; 0 when nothing was typed. */
  cash: number
}

/** Body of POST /api/checks/{id}/refund: the whole check is refunded. */
export interface RefundRequest extends ManagerConfirm {
  reason: string
}
