import { describe, expect, test } from 'vitest'
import type { Menu, MenuItem } from 'tormo-contract'
import { itemTap, menuImageSrc, prepareMenu, visibleItems } from './prepareMenu'

const it = (
  id: string,
  categoryId: string,
  sort: number,
  extra: Partial<MenuItem> = {},
): MenuItem => ({
  id,
  name: id,
  categoryId,
  sort,
  ...extra,
})

describe('prepareMenu', () => {
  const menu: Menu = {
    categories: [
      { id: 'drinks', name: 'Ichimliklar', sort: 2 },
      { id: 'hot', name: 'Issiq', sort: 1 },
      { id: 'empty', name: 'Bo`sh', sort: 0 },
      { id: 'off', name: 'Bugun yo`q', sort: 3 },
    ],
    items: [
      it('Choy', 'drinks', 2),
      it('Osh', 'hot', 1),
      it('Kola', 'drinks', 0),
      it('Somsa', 'off', 5, { available: false }),
    ],
  }

  test('sorts, drops categories without items and unavailable items', () => {
    const p = prepareMenu(menu)
    expect(p.cats.map((c) => c.id)).toEqual(['hot', 'drinks', 'off'])
    expect(p.items.map((i) => i.id)).toEqual(['Kola', 'Osh', 'Choy'])
  })

  test('a missing menu or missing lists give empty ones', () => {
    expect(prepareMenu(null)).toEqual({ cats: [], items: [] })
    expect(prepareMenu({})).toEqual({ cats: [], items: [] })
  })

  test.each([
    ['', '', ['Kola', 'Osh', 'Choy']],
    ['', 'drinks', ['Kola', 'Choy']],
    ['  OSH ', 'drinks', ['Osh']], // a search looks in every category
    ['x', '', []],
  ])('search %o in category %o', (search, cat, ids) => {
    expect(visibleItems(prepareMenu(menu).items, search, cat).map((i) => i.id)).toEqual(ids)
  })
})

test.each([
  [it('a', 'c', 0, { stopped: true, groups: [{ id: 'g', name: 'g', options: [] }] }), 'ignore'],
  [it('a', 'c', 0, { groups: [{ id: 'g', name: 'g', options: [] }] }), 'dialog'],
  [it('a', 'c', 0, { groups: [] }), 'order'],
])('tap on %o → %s', (item, kind) => {
  const tap = itemTap(item)
  expect(tap.kind).toBe(kind)
  if (tap.kind === 'order') {
    expect(tap.request).toEqual({ menuItemId: 'a', qty: 1, comment: '', modifiers: [] })
  }
})

test.each([
  ['https://cdn.example/p/osh.jpg', 'https://cdn.example/p/osh.jpg?w=480'],
  ['https://cdn.example/p/osh.jpg?v=2', 'https://cdn.example/p/osh.jpg?v=2'],
  ['https://cdn.example.evil/osh.jpg', 'https://cdn.example.evil/osh.jpg'],
  ['/api/images/osh.svg', '/api/images/osh.svg'],
])('image %s → %s', (url, src) => {
  expect(menuImageSrc(url, 'https://cdn.example')).toBe(src)
})
