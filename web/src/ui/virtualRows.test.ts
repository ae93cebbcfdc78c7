import { expect, test } from 'vitest'
import { rowWindow } from './virtualRows'

test.each([
  // cells, columns, step, scrollTop, height → first, last, padTop, padBottom
  [2000, 5, 180, 0, 720, [0, 30, 0, (400 - 6) * 180]],
  [2000, 5, 180, 1800, 720, [40, 80, 8 * 180, (400 - 16) * 180]],
  [2000, 5, 180, 400 * 180, 720, [1990, 2000, 398 * 180, 0]], // scrolled past the end
  [7, 3, 100, 0, 1000, [0, 7, 0, 0]],
  [0, 4, 100, 0, 500, [0, 0, 0, 0]],
  [10, 0, 100, 0, 0, [0, 3, 0, 700]], // unmeasured: one column, one row on screen
])('%d cells, %d columns, step %d at %d in %d', (cells, cols, step, top, h, expected) => {
  const w = rowWindow(cells, cols, step, top, h)
  expect([w.first, w.last, w.padTop, w.padBottom]).toEqual(expected)
})
