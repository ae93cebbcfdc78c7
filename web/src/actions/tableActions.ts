import type { TableActionFields } from 'tormo-contract'

export type ActionKind = 'move' | 'merge' | 'transfer' | 'split' | 'discount' | 'guests'

/** The table actions in the order the list shows them, each with its sign and label key. */
export const ACTIONS: readonly { kind: ActionKind; sign: string; label: `a_${ActionKind}` }[] = [
  { kind: 'move', sign: '⇄', label: 'a_move' },
  { kind: 'merge', sign: '⊕', label: 'a_merge' },
  { kind: 'transfer', sign: '⇢', label: 'a_transfer' },
  { kind: 'split', sign: '✂', label: 'a_split' },
  { kind: 'discount', sign: '％', label: 'a_discount' },
  { kind: 'guests', sign: '👤', label: 'a_guests' },
]

export const DISCOUNT_CHIPS = [0, 5, 10, 15, 20, 30] as const

/** The actions the dialog sends itself; transfer and split go through the line picker. */
export type DirectAct = {
  [K in 'move' | 'merge' | 'discount' | 'guests']: [kind: K, body: TableActionFields[K]]
}['move' | 'merge' | 'discount' | 'guests']

/** An entry read as a whole number: "12.5" is 12, empty or unreadable text is 0. */
export function readWhole(entry: string): number {
  const n = Number.parseInt(entry, 10)
  return Number.isFinite(n) ? n : 0
}
