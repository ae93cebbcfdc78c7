// Test controls under /_sim/: they stage the failures and changes that the station's screens
// must handle. They need no session; the stand-in listens on loopback only.
import { badRequest, notFound } from '../http/errors.ts'
import { asBody, flag, integer, list, text } from '../http/fields.ts'
import type { Router } from '../http/router.ts'
import type { EventHub } from '../events.ts'
import type { Pos } from '../pos.ts'
import { parseItemRequest, orderableItem } from '../rules/lines.ts'

/** Answers to hold back or spoil, shared with the dispatcher. */
export interface Faults {
  /** Every /api/ and /healthz answer waits this long first. */
  delayMs: number
  /**
   * The next matching calls fail with this status and message; a 2xx status instead answers
   * with `body` as it is (empty or not JSON), the spoiled answer a broken server might send.
   */
  failNext: { status: number; message: string; body: string; path: string; count: number }[]
}

export interface LoggedRequest {
  at: string
  method: string
  path: string
  body: unknown
  status: number
}

export function controlRoutes(
  router: Router,
  pos: Pos,
  hub: EventHub,
  faults: Faults,
  log: LoggedRequest[],
): void {
  const OK = { ok: true }
  router
    .on('GET', '/_sim/state', () => ({
      sessions: pos.state.sessions.size,
      streams: hub.size,
      printerFailing: pos.state.printerFailing,
      loyalty: pos.state.loyalty,
      syncOnline: pos.state.syncOnline,
      healthOk: pos.state.healthOk,
      shiftOpen: !!pos.openShift(),
      openChecks: pos.state.checks.size,
      faults,
    }))
    .on('POST', '/_sim/reset', (ctx) => {
      const body = asBody(ctx.body)
      const shiftOpen = flag(body, 'shiftOpen')
      pos.reset(shiftOpen === undefined ? {} : { shiftOpen })
      faults.delayMs = 0
      faults.failNext.length = 0
      log.length = 0
      return OK
    })
    .on('POST', '/_sim/printer', (ctx) => {
      pos.state.printerFailing = flag(asBody(ctx.body), 'failing') ?? true
      return OK
    })
    .on('POST', '/_sim/loyalty', (ctx) => {
      const body = asBody(ctx.body)
      const link = pos.state.loyalty
      link.connected = flag(body, 'connected') ?? link.connected
      link.reachable = flag(body, 'reachable') ?? link.reachable
      link.syncStale = flag(body, 'syncStale') ?? link.syncStale
      link.rules = flag(body, 'rules') ?? link.rules
      return { ...link }
    })
    .on('POST', '/_sim/sync', (ctx) => {
      pos.state.syncOnline = flag(asBody(ctx.body), 'online') ?? true
      return OK
    })
    .on('POST', '/_sim/health', (ctx) => {
      pos.state.healthOk = flag(asBody(ctx.body), 'ok') ?? true
      return OK
    })
    .on('POST', '/_sim/appearance', (ctx) => {
      const body = asBody(ctx.body)
      if (body.pinLength !== undefined) pos.state.appearance.pinLength = integer(body, 'pinLength')
      if (body.pinImage !== undefined) pos.state.appearance.pinImage = text(body, 'pinImage')
      return { ...pos.state.appearance }
    })
    .on('POST', '/_sim/drop-streams', () => {
      const dropped = hub.size
      hub.closeAll()
      return { dropped }
    })
    .on('POST', '/_sim/expire-sessions', () => {
      pos.state.sessions.clear()
      hub.closeAll()
      return OK
    })
    .on('POST', '/_sim/delay', (ctx) => {
      faults.delayMs = integer(asBody(ctx.body), 'ms', { min: 0, max: 120_000 })
      return OK
    })
    .on('POST', '/_sim/fail-next', (ctx) => {
      const body = asBody(ctx.body)
      const status = integer(body, 'status', { min: 200, max: 599 })
      if (status >= 300 && status < 400) throw badRequest('"status" 2xx, 4xx yoki 5xx bo\'lsin')
      faults.failNext.push({
        status,
        message: text(body, 'message', { optional: true, max: 500 }),
        body: text(body, 'body', { optional: true, max: 10_000 }),
        path: text(body, 'path', { optional: true }),
        count: integer(body, 'count', { optional: true, min: 1, max: 1000 }) || 1,
      })
      return OK
    })
    .on('DELETE', '/_sim/fail-next', () => {
      faults.failNext.length = 0
      return OK
    })
    .on('POST', '/_sim/event', (ctx) => {
      const body = asBody(ctx.body)
      const id = text(body, 'id', { optional: true })
      pos.emit({ kind: text(body, 'kind'), ...(id ? { id } : {}) })
      return OK
    })
    .on('POST', '/_sim/menu/stop', (ctx) => {
      const body = asBody(ctx.body)
      const itemId = text(body, 'id')
      const item = pos.state.menu.items.find((i) => i.id === itemId)
      if (!item) throw notFound(`Taom topilmadi: ${itemId}`)
      item.stopped = flag(body, 'stopped') ?? true
      pos.emit({ kind: 'catalog' })
      return item
    })
    .on('POST', '/_sim/online-order', (ctx) => {
      // An order arriving from the site: the lines are ItemRequests against the menu.
      const body = asBody(ctx.body)
      const requests = list(body, 'items', { optional: true }).map(parseItemRequest)
      const lines = (requests.length ? requests : [{ menuItemId: 'lagmon', qty: 1 }]).map((r) => {
        const item = orderableItem(pos, r.menuItemId)
        return { qty: r.qty, name: item.name, price: (item.price ?? 0) * r.qty }
      })
      pos.state.seq.order += 1
      const order = {
        id: pos.nextId('o'),
        number: pos.state.seq.order,
        mode: text(body, 'mode', { optional: true }) || 'DELIVERY',
        createdAt: pos.now(),
        customerName: text(body, 'customerName', { optional: true }) || 'Yangi mijoz',
        customerPhone: '998901112233',
        address: 'Sergeli 5-mavze, 12-uy',
        platform: 'Sayt',
        items: lines.map(({ qty, name }) => ({ qty, name })),
        paid: flag(body, 'paid') ?? false,
        total: lines.reduce((s, l) => s + l.price, 0),
      }
      pos.state.online.unshift(order)
      pos.emit({ kind: 'online' })
      return order
    })
    .on('POST', '/_sim/scale', (ctx) => {
      const body = asBody(ctx.body)
      const tables = integer(body, 'tables', { optional: true, min: 0, max: 5000 })
      const items = integer(body, 'items', { optional: true, min: 0, max: 20000 })
      addBulk(pos, tables, items)
      return { tables: pos.state.tables.length, items: pos.state.menu.items.length }
    })
    .on('GET', '/_sim/requests', () => ({ items: log }))
    .on('DELETE', '/_sim/requests', () => {
      log.length = 0
      return OK
    })
}

/** Extra tables in a banquet hall and extra dishes, for measuring large floors and menus. */
function addBulk(pos: Pos, tables: number, items: number): void {
  if (tables > 0 && !pos.state.halls.some((h) => h.id === 'banket')) {
    pos.state.halls.push({ id: 'banket', name: 'Banket zali', servicePct: 12 })
  }
  const start = pos.state.tables.filter((t) => t.hallId === 'banket').length
  for (let i = 1; i <= tables; i++) {
    const n = start + i
    pos.state.tables.push({
      id: `b${n}`,
      name: `B${n}`,
      hallId: 'banket',
      capacity: 2 + (n % 5) * 2,
      hasCloud: false,
    })
  }
  const categories = pos.state.menu.categories
  const first = pos.state.menu.items.filter((i) => i.id.startsWith('taom-')).length
  for (let i = 1; i <= items; i++) {
    const n = first + i
    pos.state.menu.items.push({
      id: `taom-${n}`,
      name: `Taom ${n}`,
      categoryId: categories[n % categories.length]?.id ?? 'milliy',
      price: (10 + (n % 50)) * 1_000 * 100,
      image: '',
      sort: 1000 + n,
    })
  }
  if (items > 0) pos.emit({ kind: 'catalog' })
  if (tables > 0) pos.emit({ kind: 'table' })
}
