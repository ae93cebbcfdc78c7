import { onUnmounted, ref, shallowRef, watch, type Ref } from 'vue'
import type { LinePortion, Payment, PayResult, TableView } from 'tormo-contract'
import { api } from '../api/api'
import { withToast } from '../composables/reportFailure'
import { useAction } from '../composables/useAction'
import { translate } from '../i18n/translate'
import { openTable, showToast } from '../state/appState'
import { mirrorPayDraft, takePayDraft, type PayEntries, type SplitChoice } from './payDraft'

export type { SplitChoice } from './payDraft'

/** Change to hand back, shown large until the cashier taps; then `done` runs. */
export interface ChangeDue {
  /** Minor units. */
  amount: number
  closedKey: 'closed' | 'splitClosed'
  done: () => void
}

/**
 * Taking payment on the table screen, for the whole check or for lines split off. One payment
 * is on its way at a time: while it is, further "close" taps are ignored, and the dialog stays
 * open with what the cashier entered until the POS server has said yes. A refusal reloads the
 * table, so the drawer works on the check as it now is; a check closed elsewhere closes it.
 */
export function usePayment(
  tableId: string,
  reload: () => Promise<void>,
  view?: Ref<TableView | null>,
) {
  const payOpen = ref(false)
  const split = shallowRef<SplitChoice | null>(null)
  const { busy: paying, run } = useAction()
  const changeDue = shallowRef<ChangeDue | null>(null)
  // Entries given back after the server ended the session mid-payment.
  const resumed = takePayDraft(tableId)
  const draft = shallowRef<PayEntries | null>(resumed)
  if (resumed?.split) split.value = resumed.split
  else if (resumed) payOpen.value = true
  // The check the open drawer is paying; another number, or none, means it was closed elsewhere.
  let checkNumber: string | null = null

  // The drawers close while `paying` still stands, so a live reload of the now free table
  // is never taken for a check closed elsewhere.
  async function once(
    call: () => Promise<PayResult>,
    paid: (result: PayResult) => void,
  ): Promise<boolean> {
    return run(call, { done: paid, failed: () => reload().catch(() => {}) })
  }

  function finish(result: PayResult, closedKey: ChangeDue['closedKey'], done: () => void): void {
    const change = Number(result.change)
    if (change > 0) {
      changeDue.value = { amount: change, closedKey, done }
      return
    }
    showToast(translate(closedKey))
    done()
  }

  function closeDrawers(): void {
    payOpen.value = false
    split.value = null
    draft.value = null
    mirrorPayDraft(null)
  }

  async function payWhole(payments: Payment[]): Promise<void> {
    await once(
      () => api.pay(tableId, payments),
      (result) => {
        closeDrawers()
        finish(result, 'closed', () => openTable())
      },
    )
  }

  async function paySplit(payments: Payment[]): Promise<void> {
    const chosen = split.value
    if (!chosen) return
    const ok = await once(
      () => api.splitPay(tableId, chosen.parts, payments),
      (result) => {
        closeDrawers()
        finish(result, 'splitClosed', () => {})
      },
    )
    if (ok) await withToast(reload)
  }

  function startSplit(parts: LinePortion[], total: number): void {
    split.value = { parts, total }
  }

  function dismissChange(): void {
    const shown = changeDue.value
    changeDue.value = null
    shown?.done()
  }

  /** The open drawer's entries, kept in case the session is lost before it closes. */
  function track(entries: PayEntries): void {
    mirrorPayDraft({ ...entries, tableId, split: split.value })
  }

  function cancel(): void {
    closeDrawers()
  }

  // Leaving the table (the session ending included) leaves no drawer behind to keep.
  onUnmounted(() => mirrorPayDraft(null))

  if (view) {
    watch(view, (v) => {
      const open = payOpen.value || !!split.value
      if (!open) {
        checkNumber = null
        return
      }
      if (!v || paying.value) return // our own payment's answer decides
      const number = v.check ? String(v.check.number) : ''
      checkNumber ??= number
      if (number === '' || number !== checkNumber) {
        closeDrawers()
        checkNumber = null
        showToast(translate('payClosedElsewhere'), true)
      }
    })
    watch([payOpen, split], ([whole, part]) => {
      if (whole || part) checkNumber ??= view.value?.check ? String(view.value.check.number) : null
      else checkNumber = null
    })
  }

  return {
    payOpen,
    split,
    paying,
    changeDue,
    draft,
    payWhole,
    paySplit,
    startSplit,
    dismissChange,
    track,
    cancel,
  }
}
