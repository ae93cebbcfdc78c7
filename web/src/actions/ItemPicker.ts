import { reactive } from 'vue'
import type { CheckLine, LinePortion, TableView } from 'tormo-contract'

/** Rounds to the nearest integer, halves upward, as the POS server rounds its amounts. */
function roundHalfUp(x: number): number {
  return Math.floor(x + 0.5)
}

/** The lines and portions chosen for a transfer or a split. */
export class ItemPicker {
  readonly view: TableView
  readonly sentOnly: boolean
  readonly picked: Map<string, number> = reactive(new Map<string, number>())

  constructor(view: TableView, sentOnly: boolean) {
    this.view = view
    this.sentOnly = sentOnly
  }

  /** Lines that can be chosen: never a voided one, and for a split only those already sent. */
  get lines(): CheckLine[] {
    return this.view.items.filter((l) => !l.voidedAt && (!this.sentOnly || l.round > 0))
  }

  pickedOf(line: CheckLine): number {
    return this.picked.get(line.id) ?? 0
  }

  set(line: CheckLine, qty: number): void {
    const q = Math.min(Math.max(qty, 0), line.qty)
    if (q > 0) this.picked.set(line.id, q)
    else this.picked.delete(line.id)
  }

  toggle(line: CheckLine): void {
    this.set(line, this.pickedOf(line) > 0 ? 0 : line.qty)
  }

  get parts(): LinePortion[] {
    return this.lines
      .filter((l) => this.pickedOf(l) > 0)
      .map((l) => ({ id: l.id, qty: this.pickedOf(l) }))
  }

  get any(): boolean {
    return this.parts.length > 0
  }

  /** Every live line of the check, listed or not, is picked in full. */
  get all(): boolean {
    return this.view.items.filter((l) => !l.voidedAt).every((l) => this.pickedOf(l) === l.qty)
  }

  /** Every listed line is picked in full (what the "all" chip shows). */
  get allListed(): boolean {
    return this.lines.every((l) => this.pickedOf(l) === l.qty)
  }

  /** Picks every listed line in full, or unpicks them all when they already are. */
  toggleAll(): void {
    const full = this.allListed
    for (const l of this.lines) this.set(l, full ? 0 : l.qty)
  }

  /** What the picked portions cost before discount and service (minor units). */
  get subtotal(): number {
    return this.lines.reduce((sum, l) => sum + l.unitPrice * this.pickedOf(l), 0)
  }

  /** What a check of the picked portions would cost with this check's discount and service. */
  get estimatedTotal(): number {
    const t = this.subtotal
    const d = roundHalfUp((t * (this.view.discountPct || 0)) / 100)
    const s = roundHalfUp(((t - d) * (this.view.servicePct || 0)) / 100)
    return t - d + s
  }
}
