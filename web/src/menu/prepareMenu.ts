import type { ItemRequest, Menu, MenuCategory, MenuItem, ModifierGroup } from 'tormo-contract'

export interface PreparedMenu {
  cats: MenuCategory[]
  items: MenuItem[]
}

const bySort = (a: { sort: number }, b: { sort: number }) => (a.sort ?? 0) - (b.sort ?? 0)

/**
 * Categories that hold any item at all (available or not, so a category whose items are all
 * off today keeps its chip), and the available items; both in their display order.
 */
export function prepareMenu(menu: Menu | null | undefined): PreparedMenu {
  const allItems = menu?.items ?? []
  const used = new Set(allItems.map((i) => i.categoryId))
  const items = allItems.filter((i) => i.available !== false).sort(bySort)
  // Lower-cased once with the menu, so not even the first search keystroke does it.
  for (const item of items) lowerName(item)
  return {
    cats: [...(menu?.categories ?? [])].filter((c) => used.has(c.id)).sort(bySort),
    items,
  }
}

/** The letter a dish's picture box shows while it has no picture. */
export function initialOf(name: string): string {
  return name.charAt(0).toUpperCase()
}

export function modifierGroups(item: MenuItem): ModifierGroup[] {
  return item.groups ?? []
}

// Lower-cased names, kept per item so a keystroke does not lower-case the whole menu again.
const lowerNames = new WeakMap<MenuItem, string>()
function lowerName(item: MenuItem): string {
  let name = lowerNames.get(item)
  if (name === undefined) lowerNames.set(item, (name = item.name.toLowerCase()))
  return name
}

/** The menu as the grid shows it: a search looks in every category. */
export function visibleItems(items: MenuItem[], search: string, categoryId: string): MenuItem[] {
  const needle = search.trim().toLowerCase()
  if (needle) return items.filter((i) => lowerName(i).includes(needle))
  return categoryId ? items.filter((i) => i.categoryId === categoryId) : items
}

export type ItemTap =
  { kind: 'ignore' } | { kind: 'dialog' } | { kind: 'order'; request: ItemRequest }

/** What a tap on a menu card does: nothing, the modifier dialog, or one portion at once. */
export function itemTap(item: MenuItem): ItemTap {
  if (item.stopped) return { kind: 'ignore' }
  if (modifierGroups(item).length > 0) return { kind: 'dialog' }
  return { kind: 'order', request: { menuItemId: item.id, qty: 1, comment: '', modifiers: [] } }
}

/** The image service's origin; its pictures are asked for at 480 px width. */
export const IMAGE_CDN_ORIGIN = import.meta.env.VITE_IMAGE_CDN_ORIGIN ?? 'https://img.tormo.uz'

export function menuImageSrc(url: string, cdnOrigin: string = IMAGE_CDN_ORIGIN): string {
  return url.startsWith(cdnOrigin + '/') && !url.includes('?') ? url + '?w=480' : url
}
