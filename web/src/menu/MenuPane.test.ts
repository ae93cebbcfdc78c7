import { mount } from '@vue/test-utils'
import { afterEach, expect, test } from 'vitest'
import type { MenuItem } from 'tormo-contract'
import { appState } from '../state/appState'
import { spareRowsDrawn } from '../testing/frames'
import { MENU_GRID } from '../theme/layout'
import MenuPane from './MenuPane.vue'

// Cards are memoised: these are the changes that must still reach a card on screen.
const item = (id: string, extra: Partial<MenuItem> = {}): MenuItem => ({
  id,
  name: `Taom ${id}`,
  categoryId: 'c',
  price: 1500000,
  sort: 0,
  ...extra,
})

afterEach(() => {
  appState.lang = 'uz'
})

test('a card on screen follows pending taps, a changed item, pictures and the language', async () => {
  appState.lang = 'uz'
  const pane = mount(MenuPane, {
    props: { cats: [], items: [item('1', { stopped: true }), item('2')], counts: {} },
  })
  await spareRowsDrawn()
  const card = (id: string) => pane.findAll('.mc').find((c) => c.text().includes(`Taom ${id}`))!
  expect(card('1').text()).toContain("Yo'q")

  await pane.setProps({ counts: { '2': 3 } })
  expect(card('2').classes()).toContain('pressed')
  expect(card('2').find('[data-test=tap-count]').text()).toBe('3')

  await pane.setProps({ items: [item('1', { stopped: true }), item('2', { price: 2500000 })] })
  expect(card('2').text()).toContain('25 000')

  await pane.setProps({ images: true })
  expect(card('2').find('.mi .letter').text()).toBe('T')

  appState.lang = 'ru'
  await pane.vm.$nextTick()
  expect(card('1').text()).toContain('Нет')
})

test('a picture that changes address loads afresh', async () => {
  const pane = mount(MenuPane, {
    props: { cats: [], items: [item('1', { image: '/a.png' })], images: true },
  })
  await pane.find('.mi img').trigger('error')
  expect(pane.find('.mi .letter').exists()).toBe(true)
  await pane.setProps({ items: [item('1', { image: '/b.png' })] })
  expect(pane.find('.mi img').attributes('src')).toBe('/b.png')
  expect(pane.find('.mi').classes()).toContain('loading')
})

test("a card that comes to show another dish never shows the previous dish's picture", async () => {
  const items = [item('1', { name: 'Osh', image: '/osh.png' }), item('2', { image: '/new.png' })]
  const pane = mount(MenuPane, { props: { cats: [], items, images: true } })
  await pane.find('.mc img').trigger('load')
  expect(pane.find('.mc img').classes()).toContain('shown')

  // "taom" brings a dish whose picture has not loaded into the place Osh held.
  await pane.find('input.field').setValue('taom')
  const card = pane.find('.mc')
  expect(card.find('.nm').text()).toBe('Taom 2')
  expect(card.find('.mi').classes()).toContain('loading')
  expect(card.findAll('img').map((i) => [i.attributes('src'), i.classes('shown')])).toEqual([
    ['/new.png', false],
  ])
})

test('a search that moves dishes between places shows each card for its own dish', async () => {
  const items = [
    item('1', { name: 'Osh' }),
    item('2', { name: 'Lagmon', stopped: true }),
    item('3', { name: 'Manti', image: '/m.png' }),
    item('4', { name: 'Somsa' }),
  ]
  const pane = mount(MenuPane, { props: { cats: [], items, images: true } })
  await spareRowsDrawn()
  const cards = () =>
    pane.findAll('.mc').map((c) => ({
      name: c.find('.nm').text(),
      letter: c.find('.letter').exists() ? c.find('.letter').text() : '',
      stopped: c.classes().includes('stopped'),
    }))
  await pane.find('.mc img').trigger('load')

  // "n" finds Lagmon, now in Osh's place, and Manti, a place up.
  await pane.find('input.field').setValue('n')
  expect(cards()).toEqual([
    { name: 'Lagmon', letter: 'L', stopped: true },
    { name: 'Manti', letter: '', stopped: false },
  ])
  // The picture that moved up a place is the one already loaded, not a fresh load.
  expect(pane.find('.mc img').classes()).toContain('shown')

  await pane.find('input.field').setValue('s')
  expect(cards()).toEqual([
    { name: 'Osh', letter: 'O', stopped: false },
    { name: 'Somsa', letter: 'S', stopped: false },
  ])
  await pane.find('.mc').trigger('click')
  expect(pane.emitted('tap')).toEqual([[items[0]]])
})

test('the rows beyond the screen follow once the first frame has gone by', async () => {
  const items = Array.from({ length: 10 }, (_, i) => item(String(i)))
  const pane = mount(MenuPane, { props: { cats: [], items } })
  // Unmeasured, the screen holds one row of one card; two spare rows follow it.
  expect(pane.findAll('.mc')).toHaveLength(1)
  await spareRowsDrawn()
  expect(pane.findAll('.mc')).toHaveLength(3)
})

test('a scroll before the spare rows are drawn draws the rows it brings on screen at once', async () => {
  const items = Array.from({ length: 10 }, (_, i) => item(String(i)))
  const pane = mount(MenuPane, { props: { cats: [], items } })
  const names = () => pane.findAll('.mc .nm').map((n) => n.text())
  await pane.vm.$nextTick()
  expect(names()).toEqual(['Taom 0'])

  // Unmeasured, a row is one card; scrolled four rows down, the fifth dish is on screen.
  const box = pane.find('.scroller').element as HTMLElement
  box.scrollTop = 4 * (MENU_GRID.row + MENU_GRID.gap)
  await pane.find('.scroller').trigger('scroll')
  expect(names()).toEqual(['Taom 4'])
  await spareRowsDrawn()
  expect(names()).toEqual(['Taom 2', 'Taom 3', 'Taom 4', 'Taom 5', 'Taom 6'])
})
