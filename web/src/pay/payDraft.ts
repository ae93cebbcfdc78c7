// What the cashier has entered in an open pay drawer, kept when the station locks itself or the
// POS server ends the session mid-payment (401), so that the same cashier, signing in again,
// finds the drawer as it was. Anyone else signing in, or the cashier's own sign-out, drops it.
import type { LinePortion, Payment, PaymentMethod } from 'tormo-contract'
import { onSessionBegin, onSessionEnd } from '../session/session'
import { appState } from '../state/appState'

/** The drawer's own entries. */
export interface PayEntries {
  parts: Payment[]
  method: PaymentMethod
  entry: string
  /** The total (minor units) the entries were made against. */
  total: number
}

export interface SplitChoice {
  parts: LinePortion[]
  /** Estimated total of the chosen portions, minor units. */
  total: number
}

export interface PayDraft extends PayEntries {
  tableId: string
  /** The lines being split off, or null for the whole check. */
  split: SplitChoice | null
}

let open: PayDraft | null = null
let kept: { staffId: string; draft: PayDraft } | null = null

/** Follows the open drawer; null once it has closed. */
export function mirrorPayDraft(draft: PayDraft | null): void {
  open = draft
}

/** The kept drawer of this table, given once. */
export function takePayDraft(tableId: string): PayDraft | null {
  if (kept?.draft.tableId !== tableId) return null
  const { draft } = kept
  kept = null
  return draft
}

onSessionEnd((why, ended) => {
  kept = why !== 'signOut' && open ? { staffId: ended.staffId, draft: open } : null
})

onSessionBegin((session) => {
  if (kept && kept.staffId === session.staffId) appState.tableId = kept.draft.tableId
  else kept = null
})
