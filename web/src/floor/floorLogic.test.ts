import { describe, expect, test } from 'vitest'
import type { FloorTable } from 'tormo-contract'
import { appState } from '../state/appState'
import { cardTone, countByHall, elapsedLabel, lineTone, openTables, orderGrid } from './floorLogic'

const t = (id: string, extra: Partial<FloorTable> = {}): FloorTable => ({
  id,
  name: id,
  hallId: 'h',
  ...extra,
})

test('open tables: only with a check, oldest first, a missing time first', () => {
  const tables = [
    t('free'),
    t('late', { checkId: 'c1', openedAt: '2026-03-07T10:00:00Z' }),
    t('early', { checkId: 'c2', openedAt: '2026-03-07T08:00:00Z' }),
    t('none', { checkId: 'c3' }),
  ]
  expect(openTables(tables).map((x) => x.id)).toEqual(['none', 'early', 'late'])
})

test('open tables: same minute, seconds and fractions decide; ties keep the floor order', () => {
  const tables = [
    t('b', { checkId: 'c1', openedAt: '2026-03-07T08:00:05' }),
    t('a', { checkId: 'c2', openedAt: '2026-03-07T08:00:05' }),
    t('c', { checkId: 'c3', openedAt: '2026-03-07T08:00:04.5' }),
    t('d', { checkId: 'c4', openedAt: '2026-03-06T23:59:59' }),
  ]
  expect(openTables(tables).map((x) => x.id)).toEqual(['d', 'c', 'b', 'a'])
})

test('open checks per hall', () => {
  const open = [
    t('1'),
    t('2', { hallId: 'terrace' }),
    t('3'),
    t('4', { hallId: 'terrace' }),
    t('5'),
  ]
  expect([...countByHall(open)]).toEqual([
    ['h', 3],
    ['terrace', 2],
  ])
})

test.each([
  [{ unsent: 2, billAt: '2026-03-07T10:00:00Z', hasCloud: true }, 'warn'],
  [{ billAt: '2026-03-07T10:00:00Z', hasCloud: true }, 'ok'],
  [{ hasCloud: true }, 'qr'],
  [{}, 'blue'],
])('card colour of %o is %s', (extra, tone) => {
  expect(cardTone(t('x', extra))).toBe(tone)
})

test.each([
  [{ qty: 1, name: 'a', round: 0 }, 'warn'],
  [{ qty: 1, name: 'a', round: 0, source: 'QR' }, 'warn'],
  [{ qty: 1, name: 'a', round: 1, source: 'QR' }, 'qr'],
  [{ qty: 1, name: 'a', round: 2 }, undefined],
  [{ qty: 1, name: 'a', round: 2, source: 'TORMO' }, undefined],
])('line colour of %o is %s', (line, tone) => {
  expect(lineTone(line)).toBe(tone)
})

describe('elapsed labels', () => {
  const now = Date.parse('2026-03-07T12:00:00Z')
  const ago = (min: number) => new Date(now - min * 60000).toISOString()
  test.each([
    ['uz', ago(59), '59 daq'],
    ['uz', ago(60), '1 s 0 daq'],
    ['uz', ago(125), '2 s 5 daq'],
    ['ru', ago(125), '2 ч 5 мин'],
    ['uz', new Date(now + 600000).toISOString(), '0 daq'],
    ['uz', 'yesterday', ''],
    ['uz', undefined, ''],
  ])('[%s] %s → %o', (lang, openedAt, label) => {
    appState.lang = lang
    expect(elapsedLabel(openedAt, now)).toBe(label)
  })
})

describe('order grid', () => {
  // 5 columns of 230 px and 2 visible rows of 296 px, plus the grid's 16 px padding.
  const W = 5 * 230 + 16
  const H = 2 * 296 + 16
  test.each([
    [12, 3],
    [3, 7],
    [10, 0],
    [0, 10],
  ])('%d cards leave %d fillers', (cards, fillers) => {
    expect(orderGrid(W, H, cards, false)).toEqual({ columns: 5, fillers })
  })

  test('narrow columns are 160 px; an unmeasured grid still has one column and one row', () => {
    expect(orderGrid(600, 900, 7, true).columns).toBe(3)
    expect(orderGrid(0, 0, 0, false)).toEqual({ columns: 1, fillers: 1 })
  })
})
