// The lines of an external order as the cashier builds it from the menu. Lines are replaced,
// never changed in place, so a screen holding the list in a ref sees every change.
import type { ItemRequest, MenuItem, ModifierOption } from 'tormo-contract'

export interface OrderLine {
  /** What is sent; its `qty` is the line's quantity. */
  request: ItemRequest
  name: string
  /** The picked options, e.g. "Katta, Bedana tuxum×2"; empty without options. */
  modText: string
  /** One portion with its options, in minor units. */
  unitPrice: number
}

function findOption(item: MenuItem, optionId: string): ModifierOption | undefined {
  for (const group of item.groups ?? []) {
    const option = group.options.find((o) => o.id === optionId)
    if (option) return option
  }
  return undefined
}

export function lineFor(item: MenuItem, request: ItemRequest): OrderLine {
  let unitPrice = item.price ?? 0
  const names: string[] = []
  for (const m of request.modifiers) {
    const option = findOption(item, m.optionId)
    if (!option) continue
    unitPrice += (option.price ?? 0) * m.qty
    names.push(m.qty > 1 ? `${option.name}×${m.qty}` : option.name)
  }
  return { request, name: item.name, modText: names.join(', '), unitPrice }
}

/** Same dish, same options in the same order with the same counts, same comment. */
function sameDish(a: ItemRequest, b: ItemRequest): boolean {
  return (
    a.menuItemId === b.menuItemId &&
    a.comment === b.comment &&
    a.modifiers.length === b.modifiers.length &&
    a.modifiers.every(
      (m, i) => m.optionId === b.modifiers[i]!.optionId && m.qty === b.modifiers[i]!.qty,
    )
  )
}

/** Adds a request: onto an identical line when there is one, else as a new line at the end. */
export function addRequest(
  lines: OrderLine[],
  items: MenuItem[],
  request: ItemRequest,
): OrderLine[] {
  const item = items.find((i) => i.id === request.menuItemId)
  if (!item) return lines
  const at = lines.findIndex((l) => sameDish(l.request, request))
  if (at < 0) return [...lines, lineFor(item, request)]
  return lines.map((l, i) =>
    i === at ? { ...l, request: { ...l.request, qty: l.request.qty + request.qty } } : l,
  )
}

/** "+" and "−": a line that would reach no portions goes away. */
export function stepQty(lines: OrderLine[], index: number, delta: 1 | -1): OrderLine[] {
  const line = lines[index]
  if (!line) return lines
  const qty = line.request.qty + delta
  if (qty <= 0) return lines.filter((_, i) => i !== index)
  return lines.map((l, i) => (i === index ? { ...l, request: { ...l.request, qty } } : l))
}

export function linesTotal(lines: OrderLine[]): number {
  return lines.reduce((sum, l) => sum + l.unitPrice * l.request.qty, 0)
}

export function linesCount(lines: OrderLine[]): number {
  return lines.reduce((sum, l) => sum + l.request.qty, 0)
}
