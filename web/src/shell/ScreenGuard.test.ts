import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { defineComponent, h, onMounted, ref } from 'vue'
import { appState } from '../state/appState'
import { fakePos, ok } from '../testing/fakePos'
import { loadLazyComponents } from '../ui/lazyComponent'
import ScreenGuard from './ScreenGuard.vue'

// A screen that draws the lines of its record, as the floor's order cards do: given an object
// where the list should be, its render throws.
const record = ref<{ lines: unknown }>({ lines: ['plov'] })
let mounts = 0
const Screen = defineComponent(() => {
  onMounted(() => mounts++)
  return () =>
    h('main', { 'data-test': 'screen' }, (record.value.lines as string[]).slice(0, 5).join(','))
})

beforeEach(async () => {
  await loadLazyComponents()
  appState.session = { token: 't', perms: [], lang: 'uz', name: 'Ali', staffId: '1' }
  fakePos().reply('GET /api/shift', ok({ report: null }))
  record.value = { lines: ['plov'] }
  mounts = 0
  vi.spyOn(console, 'warn').mockImplementation(() => {})
})
afterEach(() => {
  vi.unstubAllGlobals()
  vi.restoreAllMocks()
  appState.session = null
})

async function guarded() {
  const app = mount(defineComponent(() => () => h(ScreenGuard, null, () => h(Screen))))
  await flushPromises()
  return app
}

describe('a screen that fails to draw', () => {
  test('shows its failure with the header, and the next good record mends it', async () => {
    const app = await guarded()
    record.value = { lines: { 0: 'plov' } }
    await flushPromises()
    const failed = app.find('[data-test=screen-failed]')
    expect(failed.text()).toContain('Ekranda xato')
    expect(failed.find('[data-test=screen-reload]').text()).toBe('Qayta yuklash')
    expect(failed.find('[data-test=lock]').exists()).toBe(true)
    expect(app.find('[data-test=screen]').exists()).toBe(false)

    record.value = { lines: ['plov', 'somsa'] }
    await flushPromises()
    expect(app.find('[data-test=screen-failed]').exists()).toBe(false)
    expect(app.find('[data-test=screen]').text()).toBe('plov,somsa')
    expect(mounts).toBe(1)
  })

  test('a failure again after the reload shows again; "Qayta yuklash" builds the screen anew', async () => {
    const app = await guarded()
    record.value = { lines: 7 }
    await flushPromises()
    await app.find('[data-test=screen-reload]').trigger('click')
    await flushPromises()
    expect(mounts).toBe(2) // still unreadable: the new screen fails as it draws
    expect(app.find('[data-test=screen-failed]').exists()).toBe(true)

    record.value = { lines: ['lagmon'] }
    await app.find('[data-test=screen-reload]').trigger('click')
    await flushPromises()
    expect(mounts).toBe(3)
    expect(app.find('[data-test=screen]').text()).toBe('lagmon')
  })
})
