import { expect, test, vi } from 'vitest'
import type { MenuItem } from 'tormo-contract'
import { usePendingTaps } from './usePendingTaps'

const lagmon: MenuItem = {
  id: 'lagmon',
  name: "Lag'mon",
  categoryId: 'c',
  price: 3_500_000,
  sort: 1,
}
const choy: MenuItem = { id: 'choy', name: 'Choy', categoryId: 'c', price: 500_000, sort: 2 }

/** A server whose answers the test releases one by one. */
function slowServer() {
  const calls: { id: string; qty: number; answer: (ok: boolean) => void }[] = []
  const send = vi.fn(
    (item: MenuItem, qty: number) =>
      new Promise<boolean>((resolve) => calls.push({ id: item.id, qty, answer: resolve })),
  )
  return { send, calls }
}
const settle = () => new Promise((r) => setTimeout(r, 0))

test('a tap shows its pending line before the server answers', () => {
  const { send } = slowServer()
  const taps = usePendingTaps(send)
  taps.tap(lagmon)
  expect(taps.lines.value).toEqual([
    { id: 'lagmon', name: "Lag'mon", unitPrice: 3_500_000, qty: 1 },
  ])
  expect(taps.counts.value).toEqual({ lagmon: 1 })
})

test('taps on a dish on its way join one follow-up request: none doubled, none lost', async () => {
  const { send, calls } = slowServer()
  const taps = usePendingTaps(send)
  taps.tap(lagmon)
  taps.tap(lagmon)
  taps.tap(lagmon)
  taps.tap(choy)
  expect(calls.map((c) => [c.id, c.qty])).toEqual([
    ['lagmon', 1],
    ['choy', 1],
  ])
  expect(taps.counts.value).toEqual({ lagmon: 3, choy: 1 })

  calls[0]!.answer(true)
  await settle()
  expect(calls.map((c) => [c.id, c.qty])).toEqual([
    ['lagmon', 1],
    ['choy', 1],
    ['lagmon', 2],
  ])
  expect(taps.counts.value).toEqual({ lagmon: 2, choy: 1 })

  calls[1]!.answer(true)
  calls[2]!.answer(true)
  await settle()
  expect(send).toHaveBeenCalledTimes(3)
  expect(taps.lines.value).toEqual([])

  taps.tap(lagmon) // answered: the next tap is a fresh request
  expect(calls.at(-1)).toMatchObject({ id: 'lagmon', qty: 1 })
})

test('a refused request drops its pending line and what waited behind it', async () => {
  const { send, calls } = slowServer()
  const taps = usePendingTaps(send)
  taps.tap(lagmon)
  taps.tap(lagmon)
  calls[0]!.answer(false)
  await settle()
  expect(send).toHaveBeenCalledTimes(1)
  expect(taps.lines.value).toEqual([])
})

test('a send that throws still clears the pending line', async () => {
  const taps = usePendingTaps(() => Promise.reject(new Error('boom')))
  taps.tap(choy)
  await settle()
  expect(taps.lines.value).toEqual([])
})
