import { describe, expect, test } from 'vitest'
import type { ItemRequest, MenuItem } from 'tormo-contract'
import { addRequest, lineFor, linesCount, linesTotal, stepQty, type OrderLine } from './orderLines'

const osh: MenuItem = {
  id: 'osh',
  name: 'Osh',
  categoryId: 'c',
  price: 45_000_00,
  sort: 0,
  groups: [
    {
      id: 'size',
      name: 'Portion',
      options: [
        { id: 'big', name: 'Katta', price: 15_000_00 },
        { id: 'small', name: 'Kichik' },
      ],
    },
    { id: 'extra', name: 'Extra', options: [{ id: 'egg', name: 'Bedana', price: 6_000_00 }] },
  ],
}
const bread: MenuItem = { id: 'bread', name: 'Non', categoryId: 'c', sort: 1 }
const items = [osh, bread]

const req = (
  menuItemId: string,
  mods: [string, number][] = [],
  qty = 1,
  comment = '',
): ItemRequest => ({
  menuItemId,
  qty,
  comment,
  modifiers: mods.map(([optionId, q]) => ({ optionId, qty: q })),
})

describe('a line from a request', () => {
  test.each<[string, ItemRequest, string, number]>([
    ['no options', req('osh'), '', 45_000_00],
    ['a priced option', req('osh', [['big', 1]]), 'Katta', 60_000_00],
    ['an option picked twice', req('osh', [['egg', 2]]), 'Bedana×2', 57_000_00],
    [
      'options in picking order',
      req('osh', [
        ['egg', 1],
        ['small', 1],
      ]),
      'Bedana, Kichik',
      51_000_00,
    ],
    [
      'an option the dish no longer has',
      req('osh', [
        ['gone', 1],
        ['big', 1],
      ]),
      'Katta',
      60_000_00,
    ],
  ])('%s', (_name, request, modText, unitPrice) => {
    expect(lineFor(osh, request)).toMatchObject({ name: 'Osh', modText, unitPrice })
  })

  test('a dish without a price costs nothing', () => {
    expect(lineFor(bread, req('bread')).unitPrice).toBe(0)
  })
})

describe('adding', () => {
  const build = (...requests: ItemRequest[]) =>
    requests.reduce<OrderLine[]>((lines, r) => addRequest(lines, items, r), [])
  const summary = (lines: OrderLine[]) =>
    lines.map((l) => `${l.request.menuItemId}×${l.request.qty}`)

  test.each<[string, ItemRequest[], string[]]>([
    ['the same dish twice is one line', [req('bread'), req('bread', [], 2)], ['bread×3']],
    [
      'other options, another line',
      [req('osh', [['big', 1]]), req('osh', [['small', 1]])],
      ['osh×1', 'osh×1'],
    ],
    [
      'the same options in another order, another line',
      [
        req('osh', [
          ['big', 1],
          ['egg', 1],
        ]),
        req('osh', [
          ['egg', 1],
          ['big', 1],
        ]),
      ],
      ['osh×1', 'osh×1'],
    ],
    [
      'another count of an option, another line',
      [req('osh', [['egg', 1]]), req('osh', [['egg', 2]])],
      ['osh×1', 'osh×1'],
    ],
    [
      'another comment, another line',
      [req('bread'), req('bread', [], 1, 'issiq')],
      ['bread×1', 'bread×1'],
    ],
    ['a dish not on the menu is ignored', [req('bread'), req('gone')], ['bread×1']],
  ])('%s', (_name, requests, expected) => {
    expect(summary(build(...requests))).toEqual(expected)
  })

  test('steps change the quantity; the last portion taken off removes the line', () => {
    let lines = build(req('osh', [['big', 1]]), req('bread', [], 2))
    lines = stepQty(lines, 0, 1)
    expect(linesCount(lines)).toBe(4)
    expect(linesTotal(lines)).toBe(2 * 60_000_00) // bread has no price
    lines = stepQty(stepQty(lines, 1, -1), 1, -1)
    expect(summary(lines)).toEqual(['osh×2'])
    lines = stepQty(stepQty(lines, 0, -1), 0, -1)
    expect(lines).toEqual([])
    expect(linesTotal(lines)).toBe(0)
  })
})
