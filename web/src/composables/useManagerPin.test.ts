import { beforeEach, expect, test, vi } from 'vitest'
import { ApiError } from '../api/request'
import { appState } from '../state/appState'
import { useManagerPin } from './useManagerPin'

const refused = () => new ApiError(403, 'Menejer tasdiqlashi kerak')

beforeEach(() => {
  appState.toast = null
})

test('a 403 asks for the manager PIN and the same call is repeated once with it', async () => {
  const run = vi.fn().mockRejectedValueOnce(refused()).mockResolvedValueOnce({})
  const after = vi.fn()
  const m = useManagerPin()
  await m.withManagerPin('Bekor qilindi', run, after)
  expect(m.pending.value?.reason).toBe('Menejer tasdiqlashi kerak')
  expect(after).not.toHaveBeenCalled()
  await m.confirm('9999')
  expect(run.mock.calls).toEqual([[''], ['9999']])
  expect(m.pending.value).toBeNull()
  expect(appState.toast).toMatchObject({ msg: 'Bekor qilindi', bad: false })
  expect(after).toHaveBeenCalledTimes(1)
})

test('a second refusal is only a bad toast, with no second prompt', async () => {
  const run = vi.fn().mockRejectedValue(refused())
  const m = useManagerPin()
  await m.withManagerPin('ok', run)
  await m.confirm('1234')
  expect(m.pending.value).toBeNull()
  expect(appState.toast).toMatchObject({ msg: 'Menejer tasdiqlashi kerak', bad: true })
})

test('closing the prompt drops the request; other failures toast; 401 stays silent', async () => {
  const m = useManagerPin()
  const run = vi.fn().mockRejectedValueOnce(refused())
  await m.withManagerPin('ok', run)
  m.cancel()
  await m.confirm('1234')
  expect(run).toHaveBeenCalledTimes(1)

  await m.withManagerPin('ok', () => Promise.reject(new ApiError(500, 'Xato 500')))
  expect(appState.toast).toMatchObject({ msg: 'Xato 500', bad: true })
  appState.toast = null
  await m.withManagerPin('ok', () => Promise.reject(new ApiError(401, 'token')))
  expect(appState.toast).toBeNull()
  expect(m.pending.value).toBeNull()
})

test('asked to ask again, a wrong PIN reopens the prompt with the new message', async () => {
  const run = vi
    .fn()
    .mockRejectedValueOnce(refused())
    .mockRejectedValueOnce(new ApiError(403, "Menejer PIN kodi noto'g'ri"))
    .mockResolvedValueOnce({})
  const m = useManagerPin({ askAgain: true })
  await m.withManagerPin('Chek qaytarildi', run)
  await m.confirm('1234')
  expect(m.pending.value?.reason).toBe("Menejer PIN kodi noto'g'ri")
  expect(appState.toast).toBeNull()
  await m.confirm('9999')
  expect(run.mock.calls).toEqual([[''], ['1234'], ['9999']])
  expect(m.pending.value).toBeNull()
  expect(appState.toast).toMatchObject({ msg: 'Chek qaytarildi', bad: false })
})
