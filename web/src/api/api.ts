import type {
  Aggregator,
  AggregatorsAnswer,
  Appearance,
  AttachGuestRequest,
  BillAnswer,
  ClosedChecksAnswer,
  CreateOnlineRequest,
  Floor,
  Guest,
  GuestDetail,
  Health,
  ItemRequest,
  LinePortion,
  LoyaltyApplyRequest,
  LoyaltyApplyResult,
  LoyaltyGuest,
  LoyaltyStatus,
  Menu,
  OnlineOrdersAnswer,
  Payment,
  PayResult,
  ShiftAnswer,
  StationStatus,
  TableActionFields,
  TableActionKind,
  TableView,
} from 'tormo-contract'
import { isFloor, isTableView } from './answerShapes'
import { ApiError, apiRequest, enc } from './request'

/** 404 from a lookup by phone means "nobody with that number". */
async function orNullOn404<T>(request: Promise<T>): Promise<T | null> {
  try {
    return await request
  } catch (e) {
    if (e instanceof ApiError && e.status === 404) return null
    throw e
  }
}

/** Every POS server operation the station uses; no caching, no retries. */
export const api = {
  floor: () => apiRequest<Floor>('GET', '/api/floor', undefined, isFloor),
  menu: () => apiRequest<Menu>('GET', '/api/menu'),
  online: () => apiRequest<OnlineOrdersAnswer>('GET', '/api/online'),
  aggregators: async (): Promise<Aggregator[]> =>
    (await apiRequest<AggregatorsAnswer>('GET', '/api/online/aggregators')).items ?? [],
  createOnline: (order: CreateOnlineRequest) => apiRequest<unknown>('POST', '/api/online', order),

  findGuest: (phone: string) =>
    orNullOn404(apiRequest<Guest>('GET', `/api/guests?phone=${enc(phone)}`)),
  guestDetail: (guestId: string) => apiRequest<GuestDetail>('GET', `/api/guests/${enc(guestId)}`),
  createGuest: (phone: string, name: string) =>
    apiRequest<Guest>('POST', '/api/guests', { phone, name }),
  attachGuest: (tableId: string, guest: Partial<AttachGuestRequest> | null) =>
    apiRequest<unknown>('POST', `/api/tables/${enc(tableId)}/guest`, {
      id: guest?.id ?? '',
      name: guest?.name ?? '',
      phone: guest?.phone ?? '',
    }),

  loyaltyStatus: () => apiRequest<LoyaltyStatus>('GET', '/api/loyalty'),
  loyaltyConnect: (port: number, code: string, managerPin: string) =>
    apiRequest<unknown>('POST', '/api/loyalty/connect', { port, code, managerPin }),
  loyaltyGuest: (phone: string) =>
    orNullOn404(apiRequest<LoyaltyGuest>('GET', `/api/loyalty/guests?phone=${enc(phone)}`)),
  loyaltyApply: (tableId: string, request: LoyaltyApplyRequest) =>
    apiRequest<LoyaltyApplyResult>('POST', `/api/tables/${enc(tableId)}/loyalty`, request),
  loyaltyRemove: (tableId: string) =>
    apiRequest<unknown>('DELETE', `/api/tables/${enc(tableId)}/loyalty`),

  table: (tableId: string) =>
    apiRequest<TableView>('GET', `/api/tables/${enc(tableId)}`, undefined, isTableView),
  addItems: (tableId: string, items: ItemRequest[]) =>
    apiRequest<TableView>('POST', `/api/tables/${enc(tableId)}/items`, { items }, isTableView),
  send: (tableId: string) =>
    apiRequest<TableView>('POST', `/api/tables/${enc(tableId)}/send`, undefined, isTableView),
  deleteItem: (itemId: string) => apiRequest<unknown>('DELETE', `/api/items/${enc(itemId)}`),
  bill: (tableId: string) =>
    apiRequest<BillAnswer>('POST', `/api/tables/${enc(tableId)}/bill`, undefined, isTableView),
  pay: (tableId: string, payments: Payment[]) =>
    apiRequest<PayResult>('POST', `/api/tables/${enc(tableId)}/pay`, { payments }),
  splitPay: (tableId: string, items: LinePortion[], payments: Payment[]) =>
    apiRequest<PayResult>('POST', `/api/tables/${enc(tableId)}/split-pay`, { items, payments }),
  tableAction: <K extends TableActionKind>(
    tableId: string,
    action: K,
    fields: TableActionFields[K],
    managerPin: string,
  ) =>
    apiRequest<unknown>('POST', `/api/tables/${enc(tableId)}/${enc(action)}`, {
      ...fields,
      managerPin,
    }),
  void: (itemId: string, reason: string, managerPin: string) =>
    apiRequest<unknown>('POST', `/api/items/${enc(itemId)}/void`, { reason, managerPin }),

  closedChecks: () => apiRequest<ClosedChecksAnswer>('GET', '/api/checks/closed'),
  refund: (checkId: string, reason: string, managerPin: string) =>
    apiRequest<unknown>('POST', `/api/checks/${enc(checkId)}/refund`, { reason, managerPin }),
  shift: () => apiRequest<ShiftAnswer>('GET', '/api/shift'),
  shiftOpen: (cash: number) => apiRequest<ShiftAnswer>('POST', '/api/shift/open', { cash }),
  shiftX: () => apiRequest<ShiftAnswer>('POST', '/api/shift/x'),
  shiftClose: (cash: number) => apiRequest<ShiftAnswer>('POST', '/api/shift/close', { cash }),

  status: () => apiRequest<StationStatus>('GET', '/api/status'),
  health: () => apiRequest<Health>('GET', '/healthz'),
  appearance: () => apiRequest<Appearance>('GET', '/api/appearance'),
  retryPrint: (jobId: string) => apiRequest<unknown>('POST', `/api/print-jobs/${enc(jobId)}/retry`),
}
