// Order lines: turning an ItemRequest into a priced check line, checking the modifier rules
// of the item (required, minimum, maximum, stopped options) the way the menu declares them.
import type { ItemRequest, MenuItem } from 'tormo-contract'
import { badRequest, conflict, notFound } from '../http/errors.ts'
import { asBody, integer, list, text } from '../http/fields.ts'
import type { LineRecord } from '../model.ts'
import type { Pos } from '../pos.ts'

export function parseItemRequest(raw: unknown): ItemRequest {
  const body = asBody(raw)
  const modifiers = list(body, 'modifiers', { optional: true }).map((m) => {
    const mod = asBody(m)
    return { optionId: text(mod, 'optionId'), qty: integer(mod, 'qty', { min: 1, max: 99 }) }
  })
  return {
    menuItemId: text(body, 'menuItemId'),
    qty: integer(body, 'qty', { min: 1, max: 99 }),
    comment: text(body, 'comment', { optional: true, max: 200 }).trim(),
    modifiers,
  }
}

export function orderableItem(pos: Pos, menuItemId: string): MenuItem {
  const item = pos.state.menu.items.find((i) => i.id === menuItemId)
  if (!item) throw notFound(`Taom topilmadi: ${menuItemId}`)
  if (item.available === false) throw conflict(`«${item.name}» hozir mavjud emas`, 'UNAVAILABLE')
  if (item.stopped) throw conflict(`«${item.name}» stop-listda`, 'STOPPED')
  return item
}

/** The picked options, in order, with their names and prices; refuses what the menu forbids. */
export function pickedOptions(item: MenuItem, request: ItemRequest) {
  const groups = item.groups ?? []
  const picked = request.modifiers.map((m) => {
    for (const group of groups) {
      const option = group.options.find((o) => o.id === m.optionId)
      if (option) return { group, option, qty: m.qty }
    }
    throw badRequest(`«${item.name}» uchun bunday tanlov yo'q: ${m.optionId}`)
  })
  for (const { option } of picked) {
    if (option.stopped) throw conflict(`«${option.name}» stop-listda`, 'STOPPED')
  }
  for (const group of groups) {
    const count = picked.filter((p) => p.group === group).reduce((s, p) => s + p.qty, 0)
    const min = Math.max(group.min ?? 0, group.required ? 1 : 0)
    if (count < min) {
      throw badRequest(`«${group.name}»: kamida ${min} ta tanlang`, 'MODIFIER_MISSING')
    }
    if ((group.max ?? 0) > 0 && count > (group.max ?? 0)) {
      throw badRequest(`«${group.name}»: ko'pi bilan ${group.max} ta`, 'MODIFIER_TOO_MANY')
    }
  }
  return picked
}

/** Price of one portion: the item plus every picked option times its quantity. */
export function unitPriceOf(item: MenuItem, picked: ReturnType<typeof pickedOptions>): number {
  return picked.reduce((sum, p) => sum + (p.option.price ?? 0) * p.qty, item.price ?? 0)
}

export function buildLine(
  pos: Pos,
  request: ItemRequest,
  author: { staffId: string; name: string },
  source = 'TORMO',
): LineRecord {
  const item = orderableItem(pos, request.menuItemId)
  const picked = pickedOptions(item, request)
  return {
    id: pos.nextId('l'),
    menuItemId: item.id,
    name: item.name,
    qty: request.qty,
    unitPrice: unitPriceOf(item, picked),
    round: 0,
    addedBy: author.staffId,
    addedByName: author.name,
    comment: request.comment,
    modifiers: picked.map((p) => ({ optionId: p.option.id, name: p.option.name, quantity: p.qty })),
    source,
  }
}
