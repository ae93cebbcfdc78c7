import { expect, test } from 'vitest'
import type { Floor } from 'tormo-contract'
import { tableChoices } from './tablePicks'

const floor: Floor = {
  halls: [{ id: 'h1', name: 'Asosiy zal' }],
  tables: [
    { id: 'z1', name: '1', hallId: 'h1' },
    { id: 'z2', name: '2', hallId: 'h1', checkId: 'c2' },
    { id: 'z3', name: '3', hallId: 'h1', checkId: 'c3' },
    { id: 'x1', name: 'X', hallId: 'gone' },
  ],
}

test.each([
  ['move: free tables only', false, ['z1', 'x1']],
  ['merge: busy tables only', true, ['z3']],
  ['transfer: every other table', undefined, ['z1', 'z3', 'x1']],
])('%s, never the current one', (_name, busy, ids) => {
  expect(tableChoices(floor, 'z2', busy).map((c) => c.table.id)).toEqual(ids)
})

test('a table of an unknown hall shows an empty hall name', () => {
  expect(tableChoices(floor, 'z2').map((c) => c.hallName)).toEqual(['Asosiy zal', 'Asosiy zal', ''])
})
