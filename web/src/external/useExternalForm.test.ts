import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, beforeEach, expect, test, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import type { Menu } from 'tormo-contract'
import { fail, fakePos, later, ok } from '../testing/fakePos'
import { appState } from '../state/appState'
import { useExternalForm, type ExternalForm } from './useExternalForm'

const menu: Menu = {
  categories: [{ id: 'c', name: 'Non', sort: 0 }],
  items: [{ id: 'bread', name: 'Non', categoryId: 'c', price: 5_000_00, sort: 0 }],
}
const aziz = { id: 'g1', name: 'Aziz', phone: '998901234567', cashbackBalance: 0 }
const bread = { menuItemId: 'bread', qty: 1, comment: '', modifiers: [] }

let pos: ReturnType<typeof fakePos>
beforeEach(() => {
  appState.session = { token: 't', perms: ['orders.external'], lang: 'uz', name: 'A', staffId: 's' }
  appState.toast = null
  pos = fakePos()
  pos.reply('GET /api/menu', ok(menu))
})
afterEach(() => vi.unstubAllGlobals())

async function openForm(): Promise<ExternalForm> {
  let form: ExternalForm | undefined
  mount(defineComponent(() => ((form = useExternalForm()), () => h('div'))))
  await form!.load()
  return form!
}

test.each([
  ['one aggregator is chosen at once', ok({ items: [{ id: 'a1', title: 'Tez' }] }), 1, 'a1'],
  [
    'several wait for a choice',
    ok({
      items: [
        { id: 'a1', title: 'Tez' },
        { id: 'a2', title: 'Go' },
      ],
    }),
    2,
    '',
  ],
  ['a failure leaves none, silently', fail(500, 'xato'), 0, ''],
])('%s', async (_name, reply, count, chosen) => {
  pos.reply('GET /api/online/aggregators', reply)
  const form = await openForm()
  expect(form.aggregators.length).toBe(count)
  expect(form.input.aggregatorId).toBe(chosen)
  expect(appState.toast).toBeNull()
})

test('one tap sends one order; a failed send keeps all that was typed', async () => {
  pos.reply('GET /api/online/aggregators', ok({ items: [] }))
  const form = await openForm()
  form.add(bread)
  form.input.customer = aziz
  form.input.comment = 'tezroq'

  const first = later()
  pos.reply('POST /api/online', first.reply)
  const sending = form.submit()
  expect(form.canSubmit).toBe(false)
  expect(await form.submit()).toBe(false) // a second tap while the first is under way
  first.release(fail(500, 'Server xatosi'))
  expect(await sending).toBe(false)
  expect(pos.sent('POST /api/online')).toHaveLength(1)
  expect(appState.toast).toMatchObject({ msg: 'Server xatosi', bad: true })
  expect(form.input).toMatchObject({
    customer: aziz,
    comment: 'tezroq',
    lines: [{ request: bread }],
  })
  expect(form.canSubmit).toBe(true)

  pos.reply('POST /api/online', ok({ id: 'o1' }))
  expect(await form.submit()).toBe(true)
  await flushPromises()
  expect(pos.sent('POST /api/online')).toHaveLength(2)
  expect(appState.toast).toMatchObject({ msg: 'Tashqi buyurtma yaratildi', bad: false })
})

test("a regular's last delivery address fills the address, never one already typed", async () => {
  pos.reply('GET /api/online/aggregators', ok({ items: [] }))
  const form = await openForm()
  const regular = { ...aziz, lastAddress: 'Chilonzor 9, 14', lastAddressNote: '3-podyezd' }
  form.chooseCustomer(regular)
  expect([form.input.customer, form.input.address, form.input.note]).toEqual([
    regular,
    'Chilonzor 9, 14',
    '3-podyezd',
  ])

  const other = await openForm()
  other.input.address = 'Yunusobod 4'
  other.chooseCustomer(regular)
  expect([other.input.address, other.input.note]).toEqual(['Yunusobod 4', ''])
  other.chooseCustomer(null)
  expect(other.input.customer).toBeNull()

  const fresh = await openForm()
  fresh.chooseCustomer(aziz) // no delivery yet: nothing to recall
  expect(fresh.input.address).toBe('')
})
