// What an external order needs before it can go to the POS server, and what is sent. Switching
// modes keeps everything typed; only the fields of the mode in force at sending go out.
import type { CreateOnlineRequest, Guest, OnlineOrderMode } from 'tormo-contract'
import { formatPhone } from '../i18n/format'
import type { OrderLine } from './orderLines'

export interface ExternalOrderInput {
  mode: OnlineOrderMode
  lines: OrderLine[]
  aggregatorId: string
  customer: Guest | null
  address: string
  note: string
  comment: string
  card: boolean
}

/** Why the order cannot be sent yet, as a dictionary key; null when it can. */
export type Blocker = 'extNeedItems' | 'extNeedAggregator' | 'extNeedGuest' | 'extNeedAddress'

export function blocker(form: ExternalOrderInput): Blocker | null {
  if (form.lines.length === 0) return 'extNeedItems'
  if (form.mode === 'AGGREGATOR') return form.aggregatorId ? null : 'extNeedAggregator'
  // Pickup and delivery orders are called back on the customer's phone.
  if (!form.customer?.phone) return 'extNeedGuest'
  if (form.mode === 'DELIVERY' && !form.address.trim()) return 'extNeedAddress'
  return null
}

export function orderRequest(form: ExternalOrderInput): CreateOnlineRequest {
  const delivery = form.mode === 'DELIVERY'
  return {
    mode: form.mode,
    aggregatorId: form.mode === 'AGGREGATOR' ? form.aggregatorId : '',
    customerName: form.customer?.name ?? '',
    customerPhone: form.customer?.phone ?? '',
    address: delivery ? form.address.trim() : '',
    addressComment: delivery ? form.note.trim() : '',
    comment: form.comment.trim(),
    paymentMethod: form.card ? 'CARD' : 'CASH',
    items: form.lines.map((l) => l.request),
  }
}

function joinFilled(parts: string[]): string {
  return parts.filter((p) => p !== '').join(' · ')
}

export function customerLabel(customer: Guest | null): string {
  if (!customer) return ''
  return joinFilled([customer.name ?? '', formatPhone(customer.phone ?? '')])
}

export function addressLabel(address: string, note: string): string {
  return joinFilled([address.trim(), note.trim()])
}
