import { mount } from '@vue/test-utils'
import { afterEach, beforeEach, expect, test, vi } from 'vitest'
import { appState } from '../state/appState'
import WaitingLabel from './WaitingLabel.vue'

beforeEach(() => vi.useFakeTimers())
afterEach(() => {
  vi.useRealTimers()
  appState.lang = 'uz'
})

const label = (busy: boolean) =>
  mount(WaitingLabel, { props: { busy }, slots: { default: '🧾 Hisob' } })

test('a control kept waiting 3 s says that the POS server has not answered, until it does', async () => {
  const control = label(false)
  expect(control.text()).toBe('🧾 Hisob')
  await control.setProps({ busy: true })
  expect(control.find('.spinner').exists()).toBe(true)
  vi.advanceTimersByTime(2999)
  await control.vm.$nextTick()
  expect(control.text()).toBe('🧾 Hisob')
  vi.advanceTimersByTime(1)
  await control.vm.$nextTick()
  expect(control.find('[data-test=waiting]').text()).toBe('Kassa serveri javob kutilmoqda…')
  expect(control.text()).not.toContain('Hisob')

  await control.setProps({ busy: false })
  expect(control.text()).toBe('🧾 Hisob')
  expect(control.find('.spinner').exists()).toBe(false)
  // The next wait counts its 3 s afresh.
  await control.setProps({ busy: true })
  vi.advanceTimersByTime(2000)
  await control.vm.$nextTick()
  expect(control.find('[data-test=waiting]').exists()).toBe(false)
})

test('in Russian too', async () => {
  appState.lang = 'ru'
  const control = label(true)
  vi.advanceTimersByTime(3000)
  await control.vm.$nextTick()
  expect(control.find('[data-test=waiting]').text()).toBe('Ожидаем ответ кассового сервера…')
})

test('leaves no timer behind when it leaves the screen', () => {
  label(true).unmount()
  expect(vi.getTimerCount()).toBe(0)
})
