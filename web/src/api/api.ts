import type {
  AttachGuestRequest,
  CreateOnlineRequest,
  ItemRequest,
  LinePortion,
  LoyaltyApplyRequest,
  Payment,
  TableActionFields,
  TableActionKind,
} from 'tormo-contract'
import type { GenericSchema, InferOutput } from 'valibot'
import { ApiError, apiRequest, enc, type RecordCheck } from './request'

/** 404 from a lookup by phone means "nobody with that number". */
async function orNullOn404<T>(request: Promise<T>): Promise<T | null> {
  try {
    return await request
  } catch (e) {
    if (e instanceof ApiError && e.status === 404) return null
    throw e
  }
}

// The records' checks come in a chunk of their own, fetched with the screens after sign-in
// (see `loadRecordChecks`): the script drawn before the PIN screen carries none of them.
type Checks = typeof import('tormo-contract/checks')
let checks: Promise<Checks> | undefined

/** Fetches the records' checks; once, whoever asks first. */
export function loadRecordChecks(): Promise<Checks> {
  checks ??= import('tormo-contract/checks').catch((e: unknown) => {
    checks = undefined // a failed fetch is tried again at the next answer
    throw e
  })
  return checks
}

/** The check of one record: against its schema, once the checks are in. */
const later =
  <S extends GenericSchema>(pick: (m: Checks) => S): RecordCheck<InferOutput<S>> =>
  async (answer) => {
    const m = await loadRecordChecks()
    return m.readRecord(pick(m), answer)
  }

export const SessionRecord = later((m) => m.SessionSchema)
const AppearanceRecord = later((m) => m.AppearanceSchema)
const HealthRecord = later((m) => m.HealthSchema)
const StatusRecord = later((m) => m.StationStatusSchema)
const FloorRecord = later((m) => m.FloorSchema)
const MenuRecord = later((m) => m.MenuSchema)
const OnlineOrdersRecord = later((m) => m.OnlineOrdersAnswerSchema)
const AggregatorsRecord = later((m) => m.AggregatorsAnswerSchema)
const GuestRecord = later((m) => m.GuestSchema)
const GuestDetailRecord = later((m) => m.GuestDetailSchema)
const LoyaltyStatusRecord = later((m) => m.LoyaltyStatusSchema)
const LoyaltyGuestRecord = later((m) => m.LoyaltyGuestSchema)
const LoyaltyApplyRecord = later((m) => m.LoyaltyApplyResultSchema)
const TableRecord = later((m) => m.TableViewSchema)
const BillRecord = later((m) => m.BillAnswerSchema)
const PayRecord = later((m) => m.PayResultSchema)
const ClosedChecksRecord = later((m) => m.ClosedChecksAnswerSchema)
const ShiftRecord = later((m) => m.ShiftAnswerSchema)

/** Every POS server operation the station uses; no caching, no retries. */
export const api = {
  floor: () => apiRequest('GET', '/api/floor', undefined, FloorRecord),
  menu: () => apiRequest('GET', '/api/menu', undefined, MenuRecord),
  online: () => apiRequest('GET', '/api/online', undefined, OnlineOrdersRecord),
  aggregators: async () =>
    (await apiRequest('GET', '/api/online/aggregators', undefined, AggregatorsRecord)).items ?? [],
  createOnline: (order: CreateOnlineRequest) => apiRequest('POST', '/api/online', order),

  findGuest: (phone: string) =>
    orNullOn404(apiRequest('GET', `/api/guests?phone=${enc(phone)}`, undefined, GuestRecord)),
  guestDetail: (guestId: string) =>
    apiRequest('GET', `/api/guests/${enc(guestId)}`, undefined, GuestDetailRecord),
  createGuest: (phone: string, name: string) =>
    apiRequest('POST', '/api/guests', { phone, name }, GuestRecord),
  attachGuest: (tableId: string, guest: Partial<AttachGuestRequest> | null) =>
    apiRequest('POST', `/api/tables/${enc(tableId)}/guest`, {
      id: guest?.id ?? '',
      name: guest?.name ?? '',
      phone: guest?.phone ?? '',
    }),

  loyaltyStatus: () => apiRequest('GET', '/api/loyalty', undefined, LoyaltyStatusRecord),
  loyaltyConnect: (port: number, code: string, managerPin: string) =>
    apiRequest('POST', '/api/loyalty/connect', { port, code, managerPin }),
  loyaltyGuest: (phone: string) =>
    orNullOn404(
      apiRequest('GET', `/api/loyalty/guests?phone=${enc(phone)}`, undefined, LoyaltyGuestRecord),
    ),
  loyaltyApply: (tableId: string, request: LoyaltyApplyRequest) =>
    apiRequest('POST', `/api/tables/${enc(tableId)}/loyalty`, request, LoyaltyApplyRecord),
  loyaltyRemove: (tableId: string) => apiRequest('DELETE', `/api/tables/${enc(tableId)}/loyalty`),

  table: (tableId: string) =>
    apiRequest('GET', `/api/tables/${enc(tableId)}`, undefined, TableRecord),
  addItems: (tableId: string, items: ItemRequest[]) =>
    apiRequest('POST', `/api/tables/${enc(tableId)}/items`, { items }, TableRecord),
  send: (tableId: string) =>
    apiRequest('POST', `/api/tables/${enc(tableId)}/send`, undefined, TableRecord),
  deleteItem: (itemId: string) => apiRequest('DELETE', `/api/items/${enc(itemId)}`),
  bill: (tableId: string) =>
    apiRequest('POST', `/api/tables/${enc(tableId)}/bill`, undefined, BillRecord),
  pay: (tableId: string, payments: Payment[]) =>
    apiRequest('POST', `/api/tables/${enc(tableId)}/pay`, { payments }, PayRecord),
  splitPay: (tableId: string, items: LinePortion[], payments: Payment[]) =>
    apiRequest('POST', `/api/tables/${enc(tableId)}/split-pay`, { items, payments }, PayRecord),
  tableAction: <K extends TableActionKind>(
    tableId: string,
    action: K,
    fields: TableActionFields[K],
    managerPin: string,
  ) =>
    apiRequest('POST', `/api/tables/${enc(tableId)}/${enc(action)}`, {
      ...fields,
      managerPin,
    }),
  void: (itemId: string, reason: string, managerPin: string) =>
    apiRequest('POST', `/api/items/${enc(itemId)}/void`, { reason, managerPin }),

  closedChecks: () => apiRequest('GET', '/api/checks/closed', undefined, ClosedChecksRecord),
  refund: (checkId: string, reason: string, managerPin: string) =>
    apiRequest('POST', `/api/checks/${enc(checkId)}/refund`, { reason, managerPin }),
  shift: () => apiRequest('GET', '/api/shift', undefined, ShiftRecord),
  shiftOpen: (cash: number) => apiRequest('POST', '/api/shift/open', { cash }, ShiftRecord),
  shiftX: () => apiRequest('POST', '/api/shift/x', undefined, ShiftRecord),
  shiftClose: (cash: number) => apiRequest('POST', '/api/shift/close', { cash }, ShiftRecord),

  status: () => apiRequest('GET', '/api/status', undefined, StatusRecord),
  health: () => apiRequest('GET', '/healthz', undefined, HealthRecord),
  appearance: () => apiRequest('GET', '/api/appearance', undefined, AppearanceRecord),
  retryPrint: (jobId: string) => apiRequest('POST', `/api/print-jobs/${enc(jobId)}/retry`),
}
