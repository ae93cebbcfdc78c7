import { afterEach, describe, expect, test, vi } from 'vitest'
import { appState, hasPerm, parsePinLength, parseStoredSession, showToast } from './appState'

afterEach(() => vi.useRealTimers())

describe('stored values', () => {
  test.each([
    [null, null],
    ['', null],
    ['{not json', null],
    ['"text"', null],
    ['{"token":"t","perms":[]}', { token: 't', perms: [] }],
  ])('session from %o', (text, session) => {
    expect(parseStoredSession(text)).toEqual(session)
  })

  test.each([
    ['4', 4],
    ['0', 0],
    ['six', 0],
    ['', 0],
  ])('PIN length from %o is %d', (text, n) => {
    expect(parsePinLength(text)).toBe(n)
  })
})

test('hasPerm needs a session that lists the permission', () => {
  appState.session = null
  expect(hasPerm('bill.print')).toBe(false)
  appState.session = { token: 't', perms: ['bill.print'], lang: 'uz', name: 'A', staffId: '1' }
  expect(hasPerm('bill.print')).toBe(true)
  expect(hasPerm('pay.accept')).toBe(false)
  appState.session = { token: 't', lang: 'uz', name: 'A', staffId: '1' } as never
  expect(hasPerm('bill.print')).toBe(false)
})

test('a second toast replaces the first and stays its full 2600 ms', () => {
  vi.useFakeTimers()
  showToast('birinchi')
  const first = appState.toast!.id
  vi.advanceTimersByTime(2000)
  showToast('birinchi', true)
  expect(appState.toast!.id).not.toBe(first)
  vi.advanceTimersByTime(2599)
  expect(appState.toast).toMatchObject({ msg: 'birinchi', bad: true })
  vi.advanceTimersByTime(1)
  expect(appState.toast).toBeNull()
})
