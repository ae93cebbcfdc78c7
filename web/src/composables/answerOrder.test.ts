import { describe, expect, test } from 'vitest'
import { coalesce } from './coalesce'
import { newestAnswer } from './newestAnswer'

/** A load the test answers by hand, in any order. */
function manualLoads() {
  const pending: (() => void)[] = []
  let started = 0
  const load = () =>
    new Promise<void>((resolve) => {
      started++
      pending.push(resolve)
    })
  const settle = async (i: number) => {
    pending[i]!()
    await new Promise((r) => setTimeout(r, 0))
  }
  return { load, settle, started: () => started }
}

describe('newestAnswer', () => {
  test.each([
    // Which of the loads 0, 1, 2 is taken, when answered in this order.
    ['in order', [0, 1, 2], [true, true, true]],
    ['the newest first: the older ones are dropped', [2, 1, 0], [false, false, true]],
    ['the middle one last', [0, 2, 1], [true, false, true]],
  ])('three loads answered %s', (_name, order, expected) => {
    const begin = newestAnswer()
    const tickets = [begin(), begin(), begin()]
    const taken: boolean[] = []
    for (const i of order) taken[i] = tickets[i]!()
    expect(taken).toEqual(expected)
  })
})

describe('coalesce', () => {
  test('a burst while one load is on its way asks for one more, started once it ends', async () => {
    const m = manualLoads()
    const reload = coalesce(m.load)
    const asks = Array.from({ length: 60 }, () => reload())
    expect(m.started()).toBe(1)
    await m.settle(0)
    expect(m.started()).toBe(2)
    await m.settle(1)
    await Promise.all(asks)
    expect(m.started()).toBe(2)
    void reload()
    expect(m.started()).toBe(3)
  })

  test('a failed load does not stop the one waiting after it', async () => {
    let calls = 0
    const reload = coalesce(async () => {
      calls++
      if (calls === 1) throw new Error('502')
    })
    const first = reload()
    const second = reload()
    await expect(first).rejects.toThrow('502')
    await expect(second).resolves.toBeUndefined()
    expect(calls).toBe(2)
  })
})
