import { reactive } from 'vue'
import type { Payment, PaymentMethod } from 'tormo-contract'
import { minorToMajor } from '../i18n/format'

export const PAYMENT_METHODS: readonly PaymentMethod[] = ['CASH', 'CARD', 'ONLINE']

/** The steps the quick amounts round the due up to, in whole so'm. */
const QUICK_STEPS = [10_000, 50_000, 100_000]

/**
 * The payments a cashier takes for one check, in whole so'm. The parts stay when the check
 * changes under the dialog (another station adds a line): only the total moves, and due and
 * change follow it, so the drawer never mixes an old total with a new one.
 */
export class PaymentPlan {
  private readonly state = reactive({ total: 0 })
  readonly parts: Payment[] = reactive([])

  constructor(totalMinor: number, parts: readonly Payment[] = []) {
    this.state.total = minorToMajor(totalMinor)
    for (const p of parts) this.addPart(p.method, p.amount)
  }

  get total(): number {
    return this.state.total
  }

  /** Takes the check's new total (minor units); the parts taken so far stay. */
  retotal(totalMinor: number): void {
    this.state.total = minorToMajor(totalMinor)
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
    return this.paid + x >= this.total
  }

  canSplit(x: number): boolean {
    return x >= 1 && x < this.due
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
