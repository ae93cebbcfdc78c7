// The state of the external order form: the menu to pick from, what the cashier has typed,
// and the one request that sends it. A failed send leaves everything as it was typed.
import { computed, reactive, shallowRef } from 'vue'
import type { Aggregator, Guest, ItemRequest } from 'tormo-contract'
import { api } from '../api/api'
import { withToast } from '../composables/reportFailure'
import { useAction } from '../composables/useAction'
import { translate } from '../i18n/translate'
import { prepareMenu, type PreparedMenu } from '../menu/prepareMenu'
import { addRequest, linesCount, linesTotal, stepQty } from './orderLines'
import { blocker, orderRequest, type ExternalOrderInput } from './orderRules'

export function useExternalForm() {
  const menu = shallowRef<PreparedMenu>({ cats: [], items: [] })
  const aggregators = shallowRef<Aggregator[]>([])
  const input = reactive<ExternalOrderInput>({
    mode: 'PICKUP',
    lines: [],
    aggregatorId: '',
    customer: null,
    address: '',
    note: '',
    comment: '',
    card: false,
  })
  const { busy: submitting, run } = useAction()
  const why = computed(() => blocker(input))
  const canSubmit = computed(() => !submitting.value && why.value === null)
  const total = computed(() => linesTotal(input.lines))
  const count = computed(() => linesCount(input.lines))

  /** Loads the menu (a failure is a toast) and the aggregators (a failure is silent). */
  async function load(): Promise<void> {
    await withToast(async () => {
      menu.value = prepareMenu(await api.menu())
    })
    try {
      aggregators.value = await api.aggregators()
      const only = aggregators.value.length === 1 ? aggregators.value[0] : undefined
      if (only) input.aggregatorId = only.id
    } catch {
      aggregators.value = []
    }
  }

  function add(request: ItemRequest): void {
    input.lines = addRequest(input.lines, menu.value.items, request)
  }

  function step(index: number, delta: 1 | -1): void {
    input.lines = stepQty(input.lines, index, delta)
  }

  /**
   * The customer for the order. A guest known to the server comes with the address of the last
   * delivery, which fills an address not yet typed: a regular's delivery is then a few taps.
   */
  function chooseCustomer(guest: Guest | null): void {
    input.customer = guest
    if (guest?.lastAddress && !input.address.trim()) {
      input.address = guest.lastAddress
      input.note = guest.lastAddressNote ?? ''
    }
  }

  /** Sends the order once; true when the server took it. */
  async function submit(): Promise<boolean> {
    if (!canSubmit.value) return false
    return run(() => api.createOnline(orderRequest(input)), { success: translate('extCreated') })
  }

  return reactive({
    menu,
    aggregators,
    input,
    submitting,
    why,
    canSubmit,
    total,
    count,
    load,
    add,
    step,
    chooseCustomer,
    submit,
  })
}

export type ExternalForm = ReturnType<typeof useExternalForm>
