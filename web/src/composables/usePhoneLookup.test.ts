import { beforeEach, expect, test, vi } from 'vitest'
import { nextTick } from 'vue'
import { ApiError } from '../api/request'
import { appState } from '../state/appState'
import { usePhoneLookup } from './usePhoneLookup'

/** A lookup whose answers the test releases by hand, in any order. */
function controlled() {
  const calls: { phone: string; settle: (v: string | null | Error) => void }[] = []
  const find = vi.fn(
    (phone: string) =>
      new Promise<string | null>((resolve, reject) => {
        calls.push({ phone, settle: (v) => (v instanceof Error ? reject(v) : resolve(v)) })
      }),
  )
  return { find, calls }
}

const flush = () => new Promise((r) => setTimeout(r, 0))

beforeEach(() => {
  appState.toast = null
})

test('nine digits look the guest up with the country code; fewer make no call', async () => {
  const { find, calls } = controlled()
  const l = usePhoneLookup(find)
  l.digits.value = '90123456'
  await nextTick()
  expect(find).not.toHaveBeenCalled()
  l.digits.value = '901234567'
  await nextTick()
  expect(l.busy.value).toBe(true)
  calls[0]!.settle('Aziz')
  await flush()
  expect(calls.map((c) => c.phone)).toEqual(['998901234567'])
  expect([l.found.value, l.notFound.value, l.busy.value]).toEqual(['Aziz', false, false])
})

test('nobody with the number sets the not-found flag', async () => {
  const { find, calls } = controlled()
  const l = usePhoneLookup(find)
  l.digits.value = '901112233'
  await nextTick()
  calls[0]!.settle(null)
  await flush()
  expect([l.found.value, l.notFound.value]).toEqual([null, true])
})

test('a number outside the mobile codes is looked up all the same, with a warning', async () => {
  const { find, calls } = controlled()
  const l = usePhoneLookup(find)
  l.digits.value = '712345678' // a Tashkent landline
  await nextTick()
  expect(find).toHaveBeenCalledWith('998712345678')
  expect([l.notMobile.value, l.busy.value]).toEqual([true, true])
  calls[0]!.settle(null)
  await flush()
  expect([l.notMobile.value, l.notFound.value]).toEqual([true, true])
  l.digits.value = '901234567'
  await nextTick()
  expect(l.notMobile.value).toBe(false)
})

test('deleting a digit while a lookup runs drops its late answer and its error', async () => {
  const { find, calls } = controlled()
  const l = usePhoneLookup(find)
  l.digits.value = '901234567'
  await nextTick()
  l.digits.value = '90123456'
  await nextTick()
  expect(l.busy.value).toBe(false)
  calls[0]!.settle('Aziz')
  await flush()
  expect(l.found.value).toBeNull()

  l.digits.value = '901234567'
  await nextTick()
  l.digits.value = '901234568'
  await nextTick()
  calls[1]!.settle(new ApiError(500, 'eskirgan xato'))
  calls[2]!.settle('Malika')
  await flush()
  expect(appState.toast).toBeNull()
  expect(l.found.value).toBe('Malika')
})

test('a failed lookup is a red toast and keeps the digits', async () => {
  const { find, calls } = controlled()
  const l = usePhoneLookup(find)
  l.digits.value = '901234567'
  await nextTick()
  calls[0]!.settle(new ApiError(502, 'Kassa serveri (tormod) javob bermadi'))
  await flush()
  expect(appState.toast).toMatchObject({ msg: 'Kassa serveri (tormod) javob bermadi', bad: true })
  expect([l.digits.value, l.busy.value, l.notFound.value]).toEqual(['901234567', false, false])
})

test('no lookup while the caller is not ready; a later call runs it', async () => {
  const { find, calls } = controlled()
  let ready = false
  const l = usePhoneLookup(find, () => ready)
  l.digits.value = '901234567'
  await nextTick()
  expect(find).not.toHaveBeenCalled()
  ready = true
  void l.lookup()
  calls[0]!.settle('Aziz')
  await flush()
  expect(l.found.value).toBe('Aziz')
})
