import { afterEach, beforeEach, describe, expect, test } from 'vitest'
import { installTapGuard, type TapGuard } from './tapGuard'

let clock = 0
let guard: TapGuard
let taps: string[]

beforeEach(() => {
  clock = 10_000
  taps = []
  guard = installTapGuard(window, () => clock)
})
afterEach(() => {
  guard.stop()
  document.body.innerHTML = ''
})

// Mutation records reach the guard as a microtask after the change, as in a browser.
const settle = () => new Promise<void>((resolve) => setTimeout(resolve, 0))

function button(name: string, parent: Element = document.body): HTMLButtonElement {
  const b = document.createElement('button')
  b.textContent = name
  b.addEventListener('click', () => taps.push(name))
  parent.append(b)
  return b
}

/** A finger down at the present time, lifted `holdMs` later. */
function tap(el: Element, holdMs = 0, detail = 1): void {
  el.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }))
  clock += holdMs
  el.dispatchEvent(new MouseEvent('click', { bubbles: true, detail }))
}

async function later(ms: number): Promise<void> {
  await settle()
  clock += ms
}

describe('a control put on the page', () => {
  test.each([
    [40, []],
    [499, []],
    [500, ['new']],
    [800, ['new']],
  ])('tapped %i ms after it appeared: %j', async (ms, counted) => {
    const b = button('new')
    await later(ms)
    tap(b)
    expect(taps).toEqual(counted)
  })

  test('a dropped tap starts the quiet time over: a triple tap is dropped whole', async () => {
    const b = button('bill')
    await later(300)
    tap(b)
    await later(300) // 600 ms after it appeared, 300 after the dropped tap
    tap(b)
    expect(taps).toEqual([])
    await later(500)
    tap(b)
    expect(taps).toEqual(['bill'])
  })

  test('inside a box that appeared, and when it appeared while the finger was down', async () => {
    const box = document.createElement('div')
    await later(1000)
    const b = button('inner', box)
    document.body.append(box)
    await later(100)
    tap(b)
    expect(taps).toEqual([])

    const old = button('old')
    await later(1000)
    old.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }))
    const swapped = button('swapped')
    await later(1000) // a long press: the control came while the finger was down
    swapped.dispatchEvent(new MouseEvent('click', { bubbles: true, detail: 1 }))
    expect(taps).toEqual([])
  })

  test('a box of its own quiet time holds taps for that long', async () => {
    const screen = document.createElement('div')
    screen.dataset.tapQuiet = '1500'
    const b = button('done', screen)
    document.body.append(screen)
    await later(1499)
    expect(guard.readyIn(b)).toBe(1)
    await later(1)
    tap(b)
    expect(taps).toEqual(['done'])
  })

  test('shown again by its style (a tab that was hidden)', async () => {
    const pane = document.createElement('div')
    pane.setAttribute('style', 'display: none;')
    const dish = button('dish', pane)
    document.body.append(pane)
    await later(2000)
    pane.setAttribute('style', '')
    await later(100)
    tap(dish)
    expect(taps).toEqual([])
    await later(500)
    tap(dish)
    expect(taps).toEqual(['dish'])
  })

  test('given to another thing in place', async () => {
    const card = button('card')
    card.dataset.tapKey = 'osh'
    await later(2000)
    card.dataset.tapKey = 'lagmon'
    await later(100)
    tap(card)
    expect(taps).toEqual([])
  })
})

describe('a layer taken away', () => {
  test('the dish under a closing dialog takes no tap until the quiet time has passed', async () => {
    const dish = button('dish')
    const layer = document.createElement('div')
    layer.setAttribute('data-layer', '')
    const add = button('add', layer)
    add.addEventListener('click', () => layer.remove())
    document.body.append(layer)
    await later(2000)
    tap(add)
    await later(40)
    tap(dish)
    expect(taps).toEqual(['add'])
    await later(500) // after the dropped tap, as long again
    tap(dish)
    expect(taps).toEqual(['add', 'dish'])
  })

  test('a toast or any other box going away uncovers nothing', async () => {
    const pay = button('pay')
    const toast = document.createElement('div')
    document.body.append(toast)
    await later(2000)
    toast.remove()
    await later(10)
    tap(pay)
    expect(taps).toEqual(['pay'])
  })
})

describe('taps on a control that stays as it was', () => {
  test('all count, however fast (a dish, a key of a pad)', async () => {
    const key = button('7')
    await later(1000)
    for (let i = 0; i < 3; i++) {
      tap(key)
      await later(40)
    }
    expect(taps).toEqual(['7', '7', '7'])
  })

  test('a print repeated within the quiet time of its answer is dropped', async () => {
    const print = button('X')
    print.addEventListener('click', () => (print.disabled = true))
    await later(1000)
    tap(print)
    await later(100)
    print.disabled = false // the answer is in
    await later(150)
    tap(print)
    expect(taps).toEqual(['X'])
    await later(500)
    tap(print)
    expect(taps).toEqual(['X', 'X'])
  })

  test('a button that others turn on (4 digits of a PIN typed) takes the next tap', async () => {
    const confirm = button('ok')
    confirm.disabled = true
    const key = button('9')
    await later(1000)
    tap(key)
    confirm.disabled = false
    await later(50)
    tap(confirm)
    expect(taps).toEqual(['9', 'ok'])
  })
})

test('a key press that clicks a focused button is not a tap', async () => {
  const b = button('enter')
  await later(10)
  tap(b, 0, 0)
  expect(taps).toEqual(['enter'])
})

test('readyIn tells how long until a control takes a tap', async () => {
  const b = button('b')
  await later(200)
  expect(guard.readyIn(b)).toBe(300)
  await later(300)
  expect(guard.readyIn(b)).toBe(0)
})
