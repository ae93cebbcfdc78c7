import { reactive } from 'vue'
import type { Payment, PaymentMethod } from 'tormo-contract'
import { minorToMajor, readMinor } from '../i18n/format'

export const PAYMENT_METHODS: readonly PaymentMethod[] = ['CASH', 'CARD', 'ONLINE']

/** The steps the quick amounts round the due up to, in whole so'm. */
const QUICK_STEPS = [10_000, 50_000, 100_000]

/**
 * The payments a cashier takes for one check, in whole so'm. The parts stay when the check
 * changes under the dialog (another station adds a line): only the total moves, and due and
 * change follow it, so the drawer never mixes an old total with a new one.
 *
 * A total that is no amount (see `readMinor`) leaves the plan unreadable: nothing is due, and
 * the check can neither be closed nor split, since a close would send payments for a sum the
 * drawer never knew.
 */
export class PaymentPlan {
  private readonly state = reactive({ total: 0, readable: false })
  readonly parts: Payment[] = reactive([])

  constructor(totalMinor: unknown, parts: readonly Payment[] = []) {
    this.retotal(totalMinor)
    for (const p of parts) this.addPart(p.method, p.amount)
  }

  get total(): number {
    return this.state.total
  }

  /** Whether the check's total was an amount the drawer can take payment against. */
  get readable(): boolean {
    return this.state.readable
  }

  /** Takes the check's new total (minor units); the parts taken so far stay. */
  retotal(totalMinor: unknown): void {
    const minor = readMinor(totalMinor)
    this.state.readable = minor !== undefined
    this.state.total = minor === undefined ? 0 : minorToMajor(minor)
  }

  get paid(): number {
    return this.parts.reduce((sum, p) => sum + p.amount, 0)
  }

  get due(): number {
    return Math.max(0, this.total - this.paid)
  }

  change(x: number): number {
    return Math.max(0, this.paid + x - this.total)
  }

  canClose(x: number): boolean {
    return this.readable && this.paid + x >= this.total
  }

  canSplit(x: number): boolean {
    return this.readable && x >= 1 && x < this.due
  }

  /** The due and the banknote-friendly amounts above it, without repeats or zeros. */
  quickAmounts(): number[] {
    const due = this.due
    const values = [due, ...QUICK_STEPS.map((step) => Math.ceil(due / step) * step)]
    return [...new Set(values)].filter((v) => v > 0)
  }

  addPart(method: PaymentMethod, x: number): void {
    if (x > 0) this.parts.push({ method, amount: x })
  }

  removePart(index: number): void {
    this.parts.splice(index, 1)
  }

  /** What "close" sends: the parts taken so far and the amount being entered. */
  payments(method: PaymentMethod, x: number): Payment[] {
    const list = this.parts.map((p) => ({ ...p }))
    if (x > 0) list.push({ method, amount: x })
    return list
  }
}

/** The entry read as an amount; empty or unreadable text is 0. */
export function enteredAmount(entry: string): number {
  const n = Number(entry)
  return Number.isFinite(n) ? n : 0
}
