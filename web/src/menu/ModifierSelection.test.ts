import { describe, expect, test } from 'vitest'
import type { MenuItem, ModifierGroup } from 'tormo-contract'
import { groupMinimum, ModifierSelection } from './ModifierSelection'

const opt = (id: string, price = 0, stopped = false) => ({ id, name: id, price, stopped })

function item(groups: ModifierGroup[], price = 20000): MenuItem {
  return { id: 'plov', name: 'Osh', categoryId: 'c', price, sort: 0, groups }
}

describe('group minimum', () => {
  test.each([
    [{ required: true, min: 0 }, 1],
    [{ required: true, min: 2 }, 2],
    [{ required: false, min: 0 }, 0],
    [{}, 0],
  ])('%o needs %d', (rule, n) => {
    expect(groupMinimum({ id: 'g', name: 'g', options: [], ...rule })).toBe(n)
  })
})

describe('toggling', () => {
  const upTo3: ModifierGroup = {
    id: 'extra',
    name: 'Extra',
    max: 3,
    options: [opt('a'), opt('b'), opt('c'), opt('d'), opt('e', 0, true)],
  }
  const single: ModifierGroup = {
    id: 'size',
    name: 'Size',
    max: 1,
    required: true,
    options: [opt('s'), opt('l')],
  }

  test.each<[string, ModifierGroup, string[], string[]]>([
    ['a fourth pick past max 3 is ignored', upTo3, ['a', 'b', 'c', 'd'], ['a', 'b', 'c']],
    ['unpicking frees a place', upTo3, ['a', 'b', 'c', 'b', 'd'], ['a', 'c', 'd']],
    ['a stopped option cannot be picked', upTo3, ['e'], []],
    ['single choice: the picked one stays picked', single, ['s', 's'], ['s']],
    ['single choice: another moves the choice', single, ['s', 'l'], ['l']],
  ])('%s', (_, group, taps, picked) => {
    const sel = new ModifierSelection(item([group]))
    for (const id of taps)
      sel.toggle(
        group,
        group.options.find((o) => o.id === id)!,
      )
    expect(sel.request(1, '').modifiers.map((m) => m.optionId)).toEqual(picked)
  })

  test('the request keeps picking order across groups and after a changed single choice', () => {
    const sel = new ModifierSelection(item([single, upTo3]))
    sel.toggle(single, single.options[0]!)
    sel.toggle(upTo3, upTo3.options[2]!)
    sel.toggle(single, single.options[1]!)
    expect(sel.request(2, '  ').modifiers).toEqual([
      { optionId: 'c', qty: 1 },
      { optionId: 'l', qty: 1 },
    ])
  })
})

describe('price and readiness', () => {
  test('20,000 with a 5,000 option times 3 portions; comment trimmed', () => {
    const g: ModifierGroup = {
      id: 'g',
      name: 'g',
      required: true,
      options: [opt('x', 5000), opt('y', 7000)],
    }
    const sel = new ModifierSelection(item([g]))
    expect(sel.missing()).toEqual([g])
    sel.toggle(g, g.options[0]!)
    expect(sel.missing()).toEqual([])
    expect(sel.unitPrice() * 3).toBe(75000)
    expect(sel.request(3, '  piyozsiz  ')).toEqual({
      menuItemId: 'plov',
      qty: 3,
      comment: 'piyozsiz',
      modifiers: [{ optionId: 'x', qty: 1 }],
    })
  })

  test('a group of minimum 2 stays missing after one pick', () => {
    const g: ModifierGroup = { id: 'g', name: 'g', min: 2, options: [opt('x'), opt('y')] }
    const sel = new ModifierSelection(item([g]))
    sel.toggle(g, g.options[0]!)
    expect(sel.missing()).toHaveLength(1)
  })
})
