import { reactive } from 'vue'
import type { ItemRequest, MenuItem, ModifierGroup, ModifierOption } from 'tormo-contract'
import { modifierGroups } from './prepareMenu'

export function groupMinimum(group: ModifierGroup): number {
  return Math.max(group.min ?? 0, group.required ? 1 : 0)
}

/** The options picked for one item in the modifier dialog, in picking order. */
export class ModifierSelection {
  readonly item: MenuItem
  // A Map keeps insertion order, which is the picking order the request must carry.
  readonly picked: Map<string, number> = reactive(new Map<string, number>())

  constructor(item: MenuItem) {
    this.item = item
  }

  count(group: ModifierGroup): number {
    return group.options.reduce((sum, o) => sum + (this.picked.get(o.id) ?? 0), 0)
  }

  has(option: ModifierOption): boolean {
    return (this.picked.get(option.id) ?? 0) > 0
  }

  toggle(group: ModifierGroup, option: ModifierOption): void {
    if (option.stopped) return
    if (group.max === 1) {
      for (const o of group.options) this.picked.delete(o.id)
      this.picked.set(option.id, 1)
      return
    }
    if (this.has(option)) {
      this.picked.delete(option.id)
      return
    }
    const max = group.max ?? 0
    if (max <= 0 || this.count(group) < max) this.picked.set(option.id, 1)
  }

  missing(): ModifierGroup[] {
    return modifierGroups(this.item).filter((g) => this.count(g) < groupMinimum(g))
  }

  unitPrice(): number {
    let price = this.item.price ?? 0
    for (const g of modifierGroups(this.item)) {
      for (const o of g.options) price += (o.price ?? 0) * (this.picked.get(o.id) ?? 0)
    }
    return price
  }

  request(qty: number, comment: string): ItemRequest {
    return {
      menuItemId: this.item.id,
      qty,
      comment: comment.trim(),
      modifiers: [...this.picked].map(([optionId, q]) => ({ optionId, qty: q })),
    }
  }
}
