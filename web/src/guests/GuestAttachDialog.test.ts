import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, beforeEach, expect, test, vi } from 'vitest'
import type { Guest } from 'tormo-contract'
import { ApiError } from '../api/request'
import { appState } from '../state/appState'
import GuestAttachDialog from './GuestAttachDialog.vue'

const api = vi.hoisted(() => ({ findGuest: vi.fn(), createGuest: vi.fn() }))
vi.mock('../api/api', () => ({ api }))

const aziz: Guest = { id: 'g-aziz', name: 'Aziz', phone: '998901234567', cashbackBalance: 650.5 }

beforeEach(() => {
  appState.lang = 'uz'
  appState.toast = null
  api.findGuest.mockReset()
  api.createGuest.mockReset()
})
afterEach(() => {
  document.body.innerHTML = ''
})

function open(props: Record<string, string> = {}) {
  return mount(GuestAttachDialog, { props, attachTo: document.body })
}
const body = () => document.body
const button = (text: string) =>
  [...body().querySelectorAll('button')].find((b) => b.textContent?.trim() === text)!
const foot = () => body().querySelector('.foot button') as HTMLButtonElement

async function tap(text: string): Promise<void> {
  button(text).click()
  await flushPromises()
}
async function typeDigits(digits: string): Promise<void> {
  for (const d of digits) await tap(d)
}

test('the footer offers Bekor without a current guest and drops one with Olib tashlash', async () => {
  const plain = open()
  expect(foot().textContent?.trim()).toBe('Bekor')
  foot().click()
  expect(plain.emitted('close')).toHaveLength(1)
  plain.unmount()

  const withGuest = open({ currentName: 'Aziz', currentPhone: '998901234567' })
  expect(body().querySelector('[data-test=current-guest]')?.textContent).toContain(
    'Aziz · +998 90 123 45 67',
  )
  expect(foot().textContent?.trim()).toBe('Olib tashlash')
  foot().click()
  expect(withGuest.emitted('attach')).toEqual([[null]])
})

test('nine digits find the guest, grouped as typed; a tenth is refused', async () => {
  api.findGuest.mockResolvedValue(aziz)
  const dialog = open()
  await typeDigits('90123456')
  expect(body().querySelector('[data-test=phone-box]')?.textContent).toContain('90 123 45 6')
  expect(api.findGuest).not.toHaveBeenCalled()
  await typeDigits('78')
  expect(api.findGuest.mock.calls).toEqual([['998901234567']])
  expect(body().querySelector('[data-test=phone-box]')?.textContent).toContain('90 123 45 67')
  expect(body().querySelector('[data-test=found-guest]')?.textContent).toContain('Keshbek: 651')
  foot().click()
  expect(dialog.emitted('attach')).toEqual([[aziz]])
})

test('a landline number is warned about, looked up, and its guest can be created', async () => {
  api.findGuest.mockResolvedValue(null)
  api.createGuest.mockResolvedValue({ ...aziz, id: 'g-land', name: 'Ali', phone: '998712345678' })
  const dialog = open()
  await typeDigits('712345678')
  expect(body().querySelector('[data-test=phone-not-mobile]')?.textContent).toContain(
    'Mobil operator kodi emas',
  )
  expect(api.findGuest.mock.calls).toEqual([['998712345678']])
  await flushPromises()
  for (const key of ['A', 'l', 'i']) await tap(key)
  expect(foot().disabled).toBe(false)
  foot().click()
  await flushPromises()
  expect(api.createGuest.mock.calls).toEqual([['998712345678', 'Ali']])
  expect(dialog.emitted('attach')?.[0]?.[0]).toMatchObject({ id: 'g-land' })
})

test('a new guest needs a name that is not only spaces, and is sent trimmed', async () => {
  api.findGuest.mockResolvedValue(null)
  const created = { ...aziz, id: 'g-new', name: 'Ali' }
  api.createGuest.mockResolvedValue(created)
  const dialog = open()
  await typeDigits('901112233')
  expect(body().textContent).toContain("Mehmon topilmadi — ismini yozib qo'shing")
  expect(foot().textContent?.trim()).toBe("Qo'shish va biriktirish")
  expect(foot().disabled).toBe(true)
  await tap('A') // a capital is due at the start
  await tap('l')
  await tap('i')
  await tap('␣')
  expect(foot().disabled).toBe(false)
  foot().click()
  await flushPromises()
  expect(api.createGuest.mock.calls).toEqual([['998901112233', 'Ali']])
  expect(dialog.emitted('attach')).toEqual([[created]])
})

test('a failed creation keeps the name for another try', async () => {
  api.findGuest.mockResolvedValue(null)
  api.createGuest.mockRejectedValue(new ApiError(409, 'Bu raqam bilan mehmon allaqachon bor'))
  const dialog = open()
  await typeDigits('901112233')
  await tap('B')
  foot().click()
  await flushPromises()
  expect(appState.toast).toMatchObject({ msg: 'Bu raqam bilan mehmon allaqachon bor', bad: true })
  expect(dialog.emitted('attach')).toBeUndefined()
  expect(body().querySelector('[data-test=name-box]')?.textContent).toContain('B')
  expect(foot().disabled).toBe(false)
})

test('a tap on the number while nothing was found takes its last digit back', async () => {
  api.findGuest.mockResolvedValue(null)
  open()
  await typeDigits('901112233')
  ;(body().querySelector('[data-test=phone-box]') as HTMLElement).click()
  await flushPromises()
  expect(body().querySelector('[data-test=phone-box]')?.textContent).toContain('90 111 22 3')
  expect(body().textContent).not.toContain('Mehmon topilmadi')
  expect(button('⌫')).toBeTruthy() // the number pad is back
})
