import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, beforeEach, expect, test, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import type { Permission } from 'tormo-contract'
import { fail, fakePos, ok } from '../testing/fakePos'
import { appState } from '../state/appState'
import { useOutsideMode } from './useOutsideMode'

const signIn = (perms: Permission[]) =>
  (appState.session = { token: 't', perms, lang: 'uz', name: 'A', staffId: 's' })

let pos: ReturnType<typeof fakePos>
beforeEach(() => {
  pos = fakePos()
  appState.toast = null
})
afterEach(() => vi.unstubAllGlobals())

function outsideMode() {
  let mode: ReturnType<typeof useOutsideMode> | undefined
  mount(defineComponent(() => ((mode = useOutsideMode()), () => h('div'))))
  return mode!
}

test('the list: none before loading, the orders, then empty on a failure without a message', async () => {
  signIn(['orders.external'])
  const mode = outsideMode()
  expect(mode.orders.value).toBeNull()
  const order = {
    id: 'o1',
    mode: 'PICKUP',
    createdAt: '2026-05-01T12:00:00Z',
    paid: true,
    total: 0,
  }
  pos.reply('GET /api/online', ok({ orders: [order] }), fail(502, 'yo‘q'))
  await mode.loadOrders()
  expect(mode.orders.value).toEqual([order])
  await mode.loadOrders()
  expect(mode.orders.value).toEqual([])
  expect(appState.toast).toBeNull()
})

test('without the permission nothing is asked for, and losing it leaves outside mode', async () => {
  signIn(['orders.external'])
  const mode = outsideMode()
  mode.outside.value = true
  signIn(['bill.print'])
  await flushPromises()
  expect(mode.outside.value).toBe(false)
  await mode.loadOrders()
  expect(mode.orders.value).toEqual([])
  expect(pos.sent('GET /api/online')).toHaveLength(0)
})
