// The floor's outside mode: the external orders that wait, for cashiers allowed to take them.
import { computed, ref, shallowRef, watch } from 'vue'
import type { OnlineOrder } from 'tormo-contract'
import { api } from '../api/api'
import { newestAnswer } from '../composables/newestAnswer'
import { hasPerm } from '../state/appState'

export function useOutsideMode() {
  const allowed = computed(() => hasPerm('orders.external'))
  const outside = ref(false)
  /** None until the first load answers; a failed load shows as no orders, without a message. */
  const orders = shallowRef<OnlineOrder[] | null>(null)
  const answers = newestAnswer()

  watch(allowed, (yes) => {
    if (!yes) outside.value = false
  })

  async function loadOrders(): Promise<void> {
    const take = answers()
    if (!allowed.value) {
      if (take()) orders.value = []
      return
    }
    try {
      const list = (await api.online()).orders ?? []
      if (take()) orders.value = list
    } catch {
      if (take()) orders.value = []
    }
  }

  return { allowed, outside, orders, loadOrders }
}
