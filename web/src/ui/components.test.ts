import { mount } from '@vue/test-utils'
import { afterEach, describe, expect, test } from 'vitest'
import NumPad from './NumPad.vue'
import Segmented from './Segmented.vue'
import FootButtons from './FootButtons.vue'
import Overlay from './Overlay.vue'
import TextPad from './TextPad.vue'

afterEach(() => {
  document.body.innerHTML = ''
})

function key(k: string, target: EventTarget = window, init: KeyboardEventInit = {}) {
  target.dispatchEvent(new KeyboardEvent('keydown', { key: k, bubbles: true, ...init }))
}

describe('NumPad', () => {
  test('quick presses build on each other before the parent re-renders', async () => {
    const pad = mount(NumPad, { props: { modelValue: '' } })
    const keys = pad.findAll('button')
    await keys[0]!.trigger('click') // "1"
    await keys[1]!.trigger('click') // "2", the parent never passed "1" back
    expect(pad.emitted('update:modelValue')).toEqual([['1'], ['12']])
  })

  test('a full pad still emits the unchanged text', async () => {
    const pad = mount(NumPad, { props: { modelValue: '123456', max: 6 } })
    await pad.findAll('button')[6]!.trigger('click') // "7"
    expect(pad.emitted('update:modelValue')).toEqual([['123456']])
  })

  test('physical keys reach the pad, except from a field or with Ctrl held', () => {
    const pad = mount(NumPad, { attachTo: document.body })
    const field = document.createElement('input')
    document.body.append(field)
    key('4')
    key('5', field)
    key('6', window, { ctrlKey: true })
    key('Backspace')
    key('a')
    expect(pad.emitted('update:modelValue')).toEqual([['4'], ['']])
    pad.unmount()
  })

  test('secret mode shows dots and nothing for an empty text', async () => {
    const pad = mount(NumPad, { props: { modelValue: '', secret: true } })
    expect(pad.find('.display').text()).toBe('')
    await pad.setProps({ modelValue: '123' })
    expect(pad.find('.display').text()).toBe('•••')
  })
})

describe('TextPad', () => {
  test('letters capitalise words and the alphabet switch swaps the rows', async () => {
    const pad = mount(TextPad, { props: { kind: 'name' } })
    const tapKey = (label: string) =>
      pad
        .findAll('button')
        .find((b) => b.text() === label)!
        .trigger('click')
    await tapKey('A')
    await tapKey('l')
    await tapKey('АБВ')
    expect(pad.text()).toContain('ABC')
    expect(pad.text()).toContain('ў')
    const emitted = pad.emitted('update:modelValue')!.map((e) => e[0])
    expect(emitted).toEqual(['A', 'Al'])
  })
})

describe('Overlay', () => {
  test('closes on a tap on the backdrop only, not inside the box', async () => {
    const sheet = mount(Overlay, { props: { title: 'T' }, slots: { default: '<p>body</p>' } })
    const back = document.querySelector('.back') as HTMLElement
    const inside = document.querySelector('.dlg p') as HTMLElement
    inside.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }))
    inside.dispatchEvent(new MouseEvent('click', { bubbles: true }))
    // A press that starts in the box and ends on the backdrop is no tap beside it.
    inside.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }))
    back.dispatchEvent(new MouseEvent('click', { bubbles: true }))
    expect(sheet.emitted('close')).toBeUndefined()
    back.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }))
    back.dispatchEvent(new MouseEvent('click', { bubbles: true }))
    expect(sheet.emitted('close')).toHaveLength(1)
    expect(document.querySelector('.foot')).toBeNull()
  })
})

describe('Segmented', () => {
  test('tapping the selected option emits nothing; another emits its index', async () => {
    const seg = mount(Segmented, {
      props: { options: [{ label: 'A' }, { label: 'B', icon: 'grid' }], selected: 0 },
    })
    const [a, b] = seg.findAll('button')
    await a!.trigger('click')
    await b!.trigger('click')
    expect(seg.emitted('select')).toEqual([[1]])
  })
})

describe('FootButtons', () => {
  // Each case taps cancel, then the step, and lists what came out.
  test.each([
    { name: 'both act', props: {}, emitted: ['cancel', 'confirm'] },
    {
      name: 'a step not ready yet still lets the cashier back',
      props: { disabled: true },
      emitted: ['cancel'],
    },
    { name: 'nothing acts while the step is on its way', props: { busy: true }, emitted: [] },
  ])('$name', async ({ props, emitted }) => {
    const foot = mount(FootButtons, { props: { label: 'Ok', ...props } })
    const [cancel, confirm] = foot.findAll('button')
    await cancel!.trigger('click')
    await confirm!.trigger('click')
    const names = Object.keys(foot.emitted()).filter((e) => e === 'cancel' || e === 'confirm')
    expect(names).toEqual(emitted)
  })

  test('the step takes the tone and, with grow="confirm", the width alone', () => {
    const foot = mount(FootButtons, {
      props: { label: 'Void', backLabel: 'Back', tone: 'danger', grow: 'confirm' },
    })
    const [back, step] = foot.findAll('button')
    expect(back!.text()).toBe('Back')
    expect(back!.classes()).not.toContain('grow')
    expect(step!.classes()).toEqual(expect.arrayContaining(['danger', 'grow']))
    expect(step!.classes()).not.toContain('primary')
  })
})
