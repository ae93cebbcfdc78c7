// External orders: pickup, delivery and aggregator orders that belong to no table.
import type {
  AggregatorsAnswer,
  OnlineOrder,
  OnlineOrderMode,
  OnlineOrdersAnswer,
} from 'tormo-contract'
import { badRequest, notFound } from '../http/errors.ts'
import { asBody, list, oneOf, text } from '../http/fields.ts'
import type { Pos } from '../pos.ts'
import { requirePerm, type Caller } from './auth.ts'
import { checkPhone } from './guests.ts'
import { orderableItem, parseItemRequest, pickedOptions, unitPriceOf } from './lines.ts'

/** The delivery fee the server adds to every delivery order, in minor units. */
export const DELIVERY_FEE = 15_000 * 100

const MODES = ['PICKUP', 'DELIVERY', 'AGGREGATOR'] as const

export function onlineOrders(pos: Pos, caller: Caller): Required<OnlineOrdersAnswer> {
  requirePerm(caller, 'orders.external')
  return { orders: pos.state.online }
}

export function aggregators(pos: Pos): AggregatorsAnswer {
  return { items: pos.state.aggregators }
}

export function createOnline(pos: Pos, caller: Caller, raw: unknown): OnlineOrder {
  requirePerm(caller, 'orders.external')
  const body = asBody(raw)
  const mode: OnlineOrderMode = oneOf(body, 'mode', MODES)
  // Checked, not kept: how the customer pays matters only to the courier's slip.
  oneOf(body, 'paymentMethod', ['CARD', 'CASH'] as const)
  const customerName = text(body, 'customerName', { optional: true, max: 100 }).trim()
  const customerPhone = text(body, 'customerPhone', { optional: true, max: 20 }).trim()
  const address = text(body, 'address', { optional: true, max: 200 }).trim()
  const addressComment = text(body, 'addressComment', { optional: true, max: 200 }).trim()
  const comment = text(body, 'comment', { optional: true, max: 500 }).trim()
  const requests = list(body, 'items').map(parseItemRequest)
  if (requests.length === 0) throw badRequest("Buyurtmada taom yo'q")

  const aggregatorId = text(body, 'aggregatorId', { optional: true })
  const aggregator =
    mode === 'AGGREGATOR' ? pos.state.aggregators.find((a) => a.id === aggregatorId) : undefined
  if (mode === 'AGGREGATOR' && !aggregator) throw notFound('Agregator tanlanmagan yoki topilmadi')
  if (mode !== 'AGGREGATOR') {
    if (!customerPhone) throw badRequest('Mijozning telefon raqami kerak')
    checkPhone(customerPhone)
  }
  if (mode === 'DELIVERY' && !address) throw badRequest('Yetkazish manzili kerak')

  const lines = requests.map((r) => {
    const item = orderableItem(pos, r.menuItemId)
    return { name: item.name, qty: r.qty, price: unitPriceOf(item, pickedOptions(item, r)) }
  })
  const sum = lines.reduce((s, l) => s + l.price * l.qty, 0)
  pos.state.seq.order += 1
  const order: OnlineOrder = {
    id: pos.nextId('o'),
    number: pos.state.seq.order,
    mode,
    createdAt: pos.now(),
    ...(customerName ? { customerName } : {}),
    ...(customerPhone ? { customerPhone } : {}),
    ...(mode === 'DELIVERY'
      ? { address: addressComment ? `${address} (${addressComment})` : address }
      : {}),
    ...(aggregator ? { platform: aggregator.title } : { channel: 'Kassa' }),
    source: 'POS',
    items: lines.map((l) => ({ qty: l.qty, name: l.name })),
    ...(comment ? { comment } : {}),
    // Aggregators collect the money themselves; the others pay on pickup or to the courier.
    paid: mode === 'AGGREGATOR',
    total: sum + (mode === 'DELIVERY' ? DELIVERY_FEE : 0),
  }
  if (mode === 'DELIVERY') {
    // The guest's next delivery starts from this address.
    const guest = pos.state.guests.find((g) => g.phone === customerPhone)
    if (guest) Object.assign(guest, { lastAddress: address, lastAddressNote: addressComment })
  }
  pos.state.online.unshift(order)
  pos.emit({ kind: 'online' })
  return order
}
