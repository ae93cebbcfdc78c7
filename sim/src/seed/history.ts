// Demo shift history: the previous shift closed, the current one open since the morning with
// a few checks paid (one refunded) and two voids.
import type { PaymentMethod } from 'tormo-contract'
import type { ClosedCheckRecord, PosState } from '../model.ts'

const som = (n: number) => n * 100

export function seedHistory(
  state: PosState,
  ago: (minutes: number) => string,
  opts: { shiftOpen: boolean },
): void {
  state.shifts.push({
    number: 40,
    openedBy: 'Bahodir Umarov',
    openedAt: ago(28 * 60),
    openingCash: som(500_000),
    closedAt: ago(17 * 60),
    countedCash: som(3_412_000),
  })
  state.seq.shift = 40
  if (!opts.shiftOpen) return

  state.shifts.push({
    number: 41,
    openedBy: 'Bahodir Umarov',
    openedAt: ago(250),
    openingCash: som(500_000),
  })
  state.seq.shift = 41
  const closed = (
    number: number,
    tableName: string,
    minutesAgo: number,
    taken: Partial<Record<PaymentMethod, number>>,
    refund?: { minutesAgo: number; reason: string },
  ): ClosedCheckRecord => {
    const all = {
      CASH: som(taken.CASH ?? 0),
      CARD: som(taken.CARD ?? 0),
      ONLINE: som(taken.ONLINE ?? 0),
    }
    return {
      id: `cc-${number}`,
      number,
      tableName,
      shiftNumber: 41,
      closedAt: ago(minutesAgo),
      closedBy: 'Dilnoza Karimova',
      taken: all,
      paid: all.CASH + all.CARD + all.ONLINE,
      ...(refund
        ? { refundedAt: ago(refund.minutesAgo), refundReason: refund.reason, refundShiftNumber: 41 }
        : {}),
    }
  }
  state.closedChecks.push(
    closed(96, '3', 200, { CASH: 187_000 }),
    closed(97, 'A1', 170, { CARD: 243_500 }, { minutesAgo: 120, reason: 'Taom sovuq keldi' }),
    closed(98, 'V1', 130, { CASH: 300_000, ONLINE: 152_000 }),
    closed(99, '11', 90, { ONLINE: 96_800 }),
    closed(100, 'A4', 40, { CARD: 158_400 }),
  )
  state.voids.push(
    { shiftNumber: 41, amount: som(12_000) },
    { shiftNumber: 41, amount: som(28_000) },
  )
}
