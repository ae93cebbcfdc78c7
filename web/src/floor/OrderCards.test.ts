import { mount } from '@vue/test-utils'
import { afterEach, expect, test } from 'vitest'
import { appState } from '../state/appState'
import OrderCards from './OrderCards.vue'
import type { OrderCardView } from './orderCardView'

const view = (id: string, extra: Partial<OrderCardView> = {}): OrderCardView => ({
  id,
  name: id,
  who: 'Dilnoza',
  clock: '10:05',
  tone: 'blue',
  total: '12 000',
  lines: [{ qty: 2, name: 'Osh', tone: 'warn' }],
  more: 3,
  ...extra,
})

afterEach(() => {
  appState.lang = 'uz'
})

test('cards show their view, take a new one, follow the language and open their table', async () => {
  appState.lang = 'uz'
  const cards = mount(OrderCards, { props: { cards: [view('5'), view('7', { tone: 'ok' })] } })
  const card = (i: number) => cards.findAll('.oc')[i]!
  expect(card(1).classes()).toContain('ok')
  expect(card(0).find('.ln.warn').attributes('data-qty')).toBe('2')
  expect(card(0).find('.ln.warn').text()).toBe('Osh')
  expect(card(0).find('.more').text()).toBe('… yana 3 ta')

  // A card is memoised on its view object: a new view is drawn, the same one is left alone.
  await cards.setProps({ cards: [view('5', { total: '15 000' }), view('7', { tone: 'ok' })] })
  expect(card(0).find('.foot').text()).toBe('15 000')

  appState.lang = 'ru'
  await cards.vm.$nextTick()
  expect(card(0).find('.more').text()).toBe('… ещё 3')

  await card(1).trigger('click')
  expect(cards.emitted('open')).toEqual([['7']])
})
