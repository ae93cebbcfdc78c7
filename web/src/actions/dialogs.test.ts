import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import type { CheckLine, Floor, TableView } from 'tormo-contract'
import { fakePos, ok } from '../testing/fakePos'
import ActionsDialog from './ActionsDialog.vue'
import GuestCountDialog from './GuestCountDialog.vue'
import ItemPickDialog from './ItemPickDialog.vue'

const floor: Floor = {
  halls: [{ id: 'h', name: 'Zal' }],
  tables: [
    { id: 'z1', name: '1', hallId: 'h', checkId: 'c1' },
    { id: 'z2', name: '2', hallId: 'h' },
    { id: 'z3', name: '3', hallId: 'h', checkId: 'c3' },
  ],
}

beforeEach(() => {
  fakePos().reply('GET /api/floor', ok(floor))
})
afterEach(() => {
  document.body.innerHTML = ''
  vi.unstubAllGlobals()
})

const q = (sel: string) => document.querySelector(sel) as HTMLButtonElement
const tap = async (sel: string) => {
  q(sel).click()
  await flushPromises()
}
const tapText = async (sel: string, text: string) => {
  ;[...document.querySelectorAll<HTMLElement>(sel)]
    .find((b) => b.textContent?.trim() === text)!
    .click()
  await flushPromises()
}

describe('ActionsDialog', () => {
  const open = (discountPct = 0, guests = 0, canSplit = true) =>
    mount(ActionsDialog, {
      props: { tableId: 'z1', discountPct, guests, canSplit },
      attachTo: document.body,
    })

  test.each([
    ['discount 12.5 % confirmed unchanged', 12.5, 0, 'discount', [], ['discount', { percent: 12 }]],
    ['discount with an empty entry', 0, 0, 'discount', [], ['discount', { percent: 0 }]],
    ['discount chip 15', 0, 0, 'discount', ['15%'], ['discount', { percent: 15 }]],
    ['guests with an empty entry', 0, 0, 'guests', [], ['guests', { guests: 0 }]],
    ['guests 4 kept, a 2 typed', 0, 4, 'guests', ['2'], ['guests', { guests: 42 }]],
  ])('%s', async (_name, pct, guests, kind, taps, emitted) => {
    const dialog = open(pct, guests)
    await tap(`[data-act=${kind}]`)
    for (const t of taps) await tapText('.chip, .numpad .key', t)
    await tap('[data-test=confirm]')
    expect(dialog.emitted('act')).toEqual([emitted])
    dialog.unmount()
  })

  test.each([
    ['move', ['z2']],
    ['merge', ['z3']],
  ])('%s offers %j and sends the tapped table at once', async (kind, offered) => {
    const dialog = open()
    await tap(`[data-act=${kind}]`)
    const ids = [...document.querySelectorAll('[data-table]')].map((b) =>
      b.getAttribute('data-table'),
    )
    expect(ids).toEqual(offered)
    await tap(`[data-table=${offered[0]}]`)
    expect(dialog.emitted('act')).toEqual([[kind, { tableId: offered[0] }]])
    dialog.unmount()
  })

  test('split is offered only when allowed; transfer and split hand over to the picker', async () => {
    const dialog = open(0, 0, false)
    expect(q('[data-act=split]')).toBeNull()
    await tap('[data-act=transfer]')
    expect(dialog.emitted('pick')).toEqual([['transfer']])
    dialog.unmount()
  })
})

describe('ItemPickDialog', () => {
  const line = (id: string, qty: number, round: number): CheckLine => ({
    id,
    qty,
    name: id,
    unitPrice: 1_000_000,
    round,
    addedByName: '',
    comment: '',
    modifiers: [],
  })
  const view = (items: CheckLine[]): TableView => ({
    table: { id: 'z1', name: '1', hallId: 'h' },
    check: { number: 7 },
    items,
    total: 0,
    discount: 0,
    discountPct: 10,
    service: 0,
    servicePct: 10,
    loyaltyStale: false,
  })

  test('a split of every line is refused with a hint; leaving one portion lets it go on', async () => {
    const dialog = mount(ItemPickDialog, {
      props: { view: view([line('osh', 2, 1), line('non', 1, 1)]), tableId: 'z1', kind: 'split' },
      attachTo: document.body,
    })
    await tap('[data-test=pick-all]')
    expect(q('.foot .hint').textContent).toContain('Hammasi tanlangan')
    expect(q('[data-test=next]').disabled).toBe(true)
    await tap('[data-line=osh] [aria-label="−"]')
    // 2 × 10,000 so'm, −10 %, +10 % service: 19,800 so'm.
    expect(q('[data-test=selected-sum]').textContent).toBe('Tanlandi: 19 800')
    await tap('[data-test=next]')
    expect(dialog.emitted('split')).toEqual([
      [
        [
          { id: 'osh', qty: 1 },
          { id: 'non', qty: 1 },
        ],
        1_980_000,
      ],
    ])
    dialog.unmount()
  })

  test('a transfer picks lines, then any other table, and keeps the picks on the way back', async () => {
    const dialog = mount(ItemPickDialog, {
      props: {
        view: view([line('osh', 3, 1), line('kola', 1, 0)]),
        tableId: 'z1',
        kind: 'transfer',
      },
      attachTo: document.body,
    })
    await tap('[data-line=kola]')
    // The transfer hint is the bare subtotal.
    expect(q('[data-test=selected-sum]').textContent).toBe('Tanlandi: 10 000')
    await tap('[data-test=next]')
    await tapText('.foot .btn', 'Orqaga')
    await tap('[data-test=next]')
    const ids = [...document.querySelectorAll('[data-table]')].map((b) =>
      b.getAttribute('data-table'),
    )
    expect(ids).toEqual(['z2', 'z3'])
    await tap('[data-table=z3]')
    expect(dialog.emitted('transfer')).toEqual([['z3', [{ id: 'kola', qty: 1 }]]])
    dialog.unmount()
  })
})

describe('GuestCountDialog', () => {
  test('a number button picks at once; typed counts confirm only from 1 to 99', async () => {
    const dialog = mount(GuestCountDialog, { props: { current: 3 }, attachTo: document.body })
    expect(q('[data-count="3"]').classList).toContain('primary')
    await tap('[data-count="5"]')
    expect(q('[data-test=confirm]').disabled).toBe(true)
    await tapText('.numpad .key', '0')
    expect(q('[data-test=confirm]').disabled).toBe(true)
    await tapText('.numpad .key', '1')
    await tapText('.numpad .key', '4')
    await tap('[data-test=confirm]')
    expect(dialog.emitted('pick')).toEqual([[5], [14]])
    dialog.unmount()
  })
})
