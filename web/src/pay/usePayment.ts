import { ref, shallowRef } from 'vue'
import type { LinePortion, Payment, PayResult } from 'tormo-contract'
import { api } from '../api/api'
import { withToast } from '../api/request'
import { formatMoney } from '../i18n/format'
import { translate } from '../i18n/translate'
import { openTable, showToast } from '../state/appState'

export interface SplitChoice {
  parts: LinePortion[]
  /** Estimated total of the chosen portions, minor units. */
  total: number
}

function toastResult(result: PayResult, closedKey: 'closed' | 'splitClosed'): void {
  const change = Number(result.change)
  showToast(change > 0 ? translate('changeIs', { n: formatMoney(change) }) : translate(closedKey))
}

/**
 * Taking payment on the table screen, for the whole check or for lines split off. One payment
 * is on its way at a time: while it is, further "close" taps are ignored, and the dialog stays
 * open with what the cashier entered until the POS server has said yes.
 */
export function usePayment(tableId: string, reload: () => Promise<void>) {
  const payOpen = ref(false)
  const split = shallowRef<SplitChoice | null>(null)
  const paying = ref(false)

  async function once(call: () => Promise<PayResult>): Promise<PayResult | undefined> {
    if (paying.value) return undefined
    paying.value = true
    try {
      return await withToast(call)
    } finally {
      paying.value = false
    }
  }

  async function payWhole(payments: Payment[]): Promise<void> {
    const result = await once(() => api.pay(tableId, payments))
    if (!result) return
    payOpen.value = false
    toastResult(result, 'closed')
    openTable()
  }

  async function paySplit(payments: Payment[]): Promise<void> {
    const chosen = split.value
    if (!chosen) return
    const result = await once(() => api.splitPay(tableId, chosen.parts, payments))
    if (!result) return
    split.value = null
    toastResult(result, 'splitClosed')
    await withToast(reload)
  }

  function startSplit(parts: LinePortion[], total: number): void {
    split.value = { parts, total }
  }

  return { payOpen, split, paying, payWhole, paySplit, startSplit }
}
