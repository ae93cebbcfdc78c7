import { mount } from '@vue/test-utils'
import { expect, test, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { lazyComponent, loadLazyComponents } from './lazyComponent'

const Dialog = defineComponent({ props: { title: String }, setup: (p) => () => h('p', p.title) })

test('loaded while the page is idle, without being drawn; then drawn in the first render', async () => {
  const load = vi.fn(async () => Dialog)
  const Lazy = lazyComponent(load)
  await vi.waitFor(() => expect(load).toHaveBeenCalledTimes(1))
  await loadLazyComponents()
  expect(mount(Lazy, { props: { title: 'Pay' } }).html()).toBe('<p>Pay</p>')
  expect(load).toHaveBeenCalledTimes(1)
})

test('drawn when first used before the idle load came', async () => {
  let resolve: (m: typeof Dialog) => void = () => {}
  const load = vi.fn(() => new Promise<typeof Dialog>((r) => (resolve = r)))
  const Lazy = lazyComponent(load)
  const shown = mount(defineComponent(() => () => h('div', [h(Lazy, { title: 'Shift' })])))
  expect(shown.text()).toBe('')
  resolve(Dialog)
  await vi.waitFor(() => expect(shown.html()).toBe('<div>\n  <p>Shift</p>\n</div>'))
  expect(load).toHaveBeenCalledTimes(1)
})
