import { beforeEach, expect, test, vi } from 'vitest'
import { ApiError } from '../api/request'
import { appState } from '../state/appState'
import { useAction } from './useAction'

beforeEach(() => {
  appState.toast = null
})

function later<T>() {
  let release: (value: T) => void = () => {}
  const promise = new Promise<T>((resolve) => (release = resolve))
  return { promise, release }
}

test('busy while on its way; a second tap then is ignored; the answer and the toast follow', async () => {
  const action = useAction()
  const answer = later<string>()
  const done = vi.fn()
  const first = action.run(() => answer.promise, { success: 'Saqlandi', done })
  expect(action.busy.value).toBe(true)
  const call = vi.fn(() => Promise.resolve('again'))
  await expect(action.run(call)).resolves.toBe(false)
  expect(call).not.toHaveBeenCalled()

  answer.release('ok')
  await expect(first).resolves.toBe(true)
  expect(done).toHaveBeenCalledWith('ok')
  expect(appState.toast).toMatchObject({ msg: 'Saqlandi', bad: false })
  expect(action.busy.value).toBe(false)
})

test.each([
  {
    name: 'a refusal is a red toast',
    error: new ApiError(409, 'Smena yopilgan'),
    toast: 'Smena yopilgan',
  },
  { name: 'a 401 is silent: the PIN screen shows', error: new ApiError(401, 'token'), toast: null },
])('$name, and the failure step runs', async ({ error, toast }) => {
  const action = useAction()
  const failed = vi.fn()
  const done = vi.fn()
  await expect(
    action.run(() => Promise.reject(error), { success: 'ok', done, failed }),
  ).resolves.toBe(false)
  expect(appState.toast?.msg ?? null).toBe(toast)
  expect(appState.toast?.bad ?? true).toBe(true)
  expect(failed).toHaveBeenCalledWith(error)
  expect(done).not.toHaveBeenCalled()
  expect(action.busy.value).toBe(false)
})

test('a failure the caller answers itself shows no toast', async () => {
  const action = useAction()
  const refusal = new ApiError(403, 'Menejer kerak')
  await action.run(() => Promise.reject(refusal), { answers: (e) => e === refusal })
  expect(appState.toast).toBeNull()
})

test('with overlap, runs go side by side and busy holds until the last ends', async () => {
  const action = useAction({ overlap: true })
  const a = later<void>()
  const b = later<void>()
  const first = action.run(() => a.promise)
  const second = action.run(() => b.promise)
  a.release()
  await first
  expect(action.busy.value).toBe(true)
  b.release()
  await expect(second).resolves.toBe(true)
  expect(action.busy.value).toBe(false)
})
