// The POS server's API as the station calls it: every endpoint, each mapped to its rule.
import { badRequest, notFound } from '../http/errors.ts'
import { asBody, text } from '../http/fields.ts'
import type { RequestContext, Router } from '../http/router.ts'
import type { EventHub } from '../events.ts'
import { dishSvg, pinPanelSvg } from '../images.ts'
import type { Pos } from '../pos.ts'
import { tableAction, voidLine } from '../rules/actions.ts'
import { bearerToken, callerOf, requirePerm, signIn, signOut, type Caller } from '../rules/auth.ts'
import { addItems, attachGuest, bill, deleteItem, send, tableView } from '../rules/checks.ts'
import { floorView, stationStatus } from '../rules/floor.ts'
import { createGuest, findGuest, guestDetail } from '../rules/guests.ts'
import {
  applyLoyalty,
  connectLoyalty,
  loyaltyGuest,
  loyaltyStatus,
  removeLoyalty,
} from '../rules/loyalty.ts'
import { aggregators, createOnline, onlineOrders } from '../rules/online.ts'
import { pay, splitPay } from '../rules/payment.ts'
import { retryPrint } from '../rules/printer.ts'
import {
  closeShift,
  closedChecks,
  currentShift,
  openShift,
  refund,
  xReport,
} from '../rules/shift.ts'
import { menuImageUrl } from '../seed/menu.ts'

export const BRANCH = "Navro'z oshxonasi — Chilonzor"
export const VERSION = '2.4.0-sim'

const OK = { ok: true }

type Authed = (ctx: RequestContext, caller: Caller) => unknown

export function apiRoutes(router: Router, pos: Pos, hub: EventHub): void {
  const authed =
    (fn: Authed) =>
    (ctx: RequestContext): unknown =>
      fn(ctx, callerOf(pos, bearerToken(ctx.req.headers.authorization)))
  const phoneOf = (ctx: RequestContext) => {
    const phone = ctx.query.get('phone')
    if (!phone) throw badRequest('"phone" parametri kerak')
    return phone
  }
  const done = (fn: () => void) => {
    fn()
    return OK
  }

  router
    .on('GET', '/healthz', () => ({ ok: pos.state.healthOk, branch: BRANCH, version: VERSION }))
    .on('GET', '/api/appearance', () => ({ ...pos.state.appearance }))
    .on('POST', '/api/session', (ctx) => signIn(pos, text(asBody(ctx.body), 'pin', { max: 12 })))
    .on(
      'DELETE',
      '/api/session',
      authed((_ctx, caller) =>
        done(() => {
          signOut(pos, caller.token)
          hub.closeToken(caller.token)
        }),
      ),
    )
    .on('GET', '/api/events', (ctx) => {
      const caller = callerOf(pos, ctx.query.get('token') ?? undefined)
      hub.open(ctx.res, caller.token)
      return STREAMING
    })
    .on(
      'GET',
      '/api/status',
      authed(() => stationStatus(pos)),
    )
    .on(
      'GET',
      '/api/floor',
      authed(() => floorView(pos)),
    )
    .on(
      'GET',
      '/api/menu',
      authed(() => pos.state.menu),
    )
    .on(
      'GET',
      '/api/online',
      authed((_ctx, caller) => onlineOrders(pos, caller)),
    )
    .on(
      'GET',
      '/api/online/aggregators',
      authed(() => aggregators(pos)),
    )
    .on(
      'POST',
      '/api/online',
      authed((ctx, caller) => createOnline(pos, caller, ctx.body)),
    )
    .on(
      'GET',
      '/api/guests',
      authed((ctx) => findGuest(pos, phoneOf(ctx))),
    )
    .on(
      'GET',
      '/api/guests/:id',
      authed((ctx) => guestDetail(pos, ctx.params.id ?? '')),
    )
    .on(
      'POST',
      '/api/guests',
      authed((ctx) => createGuest(pos, ctx.body)),
    )
    .on(
      'GET',
      '/api/loyalty',
      authed(() => loyaltyStatus(pos)),
    )
    .on(
      'POST',
      '/api/loyalty/connect',
      authed((ctx) => done(() => connectLoyalty(pos, ctx.body))),
    )
    .on(
      'GET',
      '/api/loyalty/guests',
      authed((ctx) => loyaltyGuest(pos, phoneOf(ctx))),
    )
    .on(
      'GET',
      '/api/tables/:id',
      authed((ctx) => tableView(pos, ctx.params.id ?? '')),
    )
    .on(
      'POST',
      '/api/tables/:id/items',
      authed((ctx, c) => addItems(pos, c, id(ctx), ctx.body)),
    )
    .on(
      'POST',
      '/api/tables/:id/send',
      authed((ctx) => send(pos, id(ctx))),
    )
    .on(
      'POST',
      '/api/tables/:id/bill',
      authed((ctx, caller) => {
        requirePerm(caller, 'bill.print')
        return bill(pos, id(ctx))
      }),
    )
    .on(
      'POST',
      '/api/tables/:id/pay',
      authed((ctx, c) => pay(pos, c, id(ctx), ctx.body)),
    )
    .on(
      'POST',
      '/api/tables/:id/split-pay',
      authed((ctx, c) => splitPay(pos, c, id(ctx), ctx.body)),
    )
    .on(
      'POST',
      '/api/tables/:id/guest',
      authed((ctx) => done(() => attachGuest(pos, id(ctx), ctx.body))),
    )
    .on(
      'POST',
      '/api/tables/:id/loyalty',
      authed((ctx, c) => applyLoyalty(pos, c, id(ctx), ctx.body)),
    )
    .on(
      'DELETE',
      '/api/tables/:id/loyalty',
      authed((ctx, c) => done(() => removeLoyalty(pos, c, id(ctx)))),
    )
    .on(
      'POST',
      '/api/tables/:id/:action',
      authed((ctx, c) =>
        done(() => tableAction(pos, c, id(ctx), ctx.params.action ?? '', ctx.body)),
      ),
    )
    .on(
      'DELETE',
      '/api/items/:id',
      authed((ctx) => done(() => deleteItem(pos, id(ctx)))),
    )
    .on(
      'POST',
      '/api/items/:id/void',
      authed((ctx, c) => done(() => voidLine(pos, c, id(ctx), ctx.body))),
    )
    .on(
      'GET',
      '/api/checks/closed',
      authed(() => closedChecks(pos)),
    )
    .on(
      'POST',
      '/api/checks/:id/refund',
      authed((ctx, c) => done(() => refund(pos, c, id(ctx), ctx.body))),
    )
    .on(
      'GET',
      '/api/shift',
      authed(() => currentShift(pos)),
    )
    .on(
      'POST',
      '/api/shift/open',
      authed((ctx, c) => openShift(pos, c, ctx.body)),
    )
    .on(
      'POST',
      '/api/shift/x',
      authed((_ctx, c) => xReport(pos, c)),
    )
    .on(
      'POST',
      '/api/shift/close',
      authed((ctx, c) => closeShift(pos, c, ctx.body)),
    )
    .on(
      'POST',
      '/api/print-jobs/:id/retry',
      authed((ctx) => done(() => retryPrint(pos, id(ctx)))),
    )
    // Pictures load through <img>, which sends no token, so they are public.
    .on('GET', '/api/images/pin.svg', () => new Svg(pinPanelSvg()))
    .on('GET', '/api/images/menu/:file', (ctx) => {
      const itemId = (ctx.params.file ?? '').replace(/\.svg$/, '')
      const item = pos.state.menu.items.find(
        (i) => i.id === itemId && i.image === menuImageUrl(itemId),
      )
      if (!item) throw notFound('Rasm topilmadi')
      return new Svg(dishSvg(item.id, item.name))
    })
}

const id = (ctx: RequestContext) => ctx.params.id ?? ''

/** Returned by a handler that has taken over the answer (the event stream). */
export const STREAMING = Symbol('streaming')

/** An SVG picture answer. */
export class Svg {
  constructor(readonly body: string) {}
}
