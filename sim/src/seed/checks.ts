// Demo open checks: other staff's tables, unsent lines, a printed bill, QR ordering, a void,
// a discount, an attached guest and applied loyalty, so every state of the floor shows.
import type { CheckRecord, LineRecord, PosState, StaffMember } from '../model.ts'
import { pickedOptions, unitPriceOf } from '../rules/lines.ts'
import { checkSignature, lineSum, liveLines } from '../rules/checks.ts'
import { percentOf } from '../rules/money.ts'

interface SeedLine {
  item: string
  qty?: number
  options?: string[]
  round: number
  source?: string
  comment?: string
  voided?: { reason: string; minutesAgo: number }
}

export function seedOpenChecks(state: PosState, ago: (minutes: number) => string): void {
  const staff = (id: string) => state.staff.find((s) => s.staffId === id) as StaffMember
  const waiter = staff('st-ofitsiant')
  const cashier = staff('st-kassir')
  const cashierRu = staff('st-kassir-ru')
  const manager = staff('st-menejer')

  const line = (spec: SeedLine, author: StaffMember): LineRecord => {
    const item = state.menu.items.find((i) => i.id === spec.item)
    if (!item) throw new Error(`seed: no menu item ${spec.item}`)
    const request = {
      menuItemId: item.id,
      qty: spec.qty ?? 1,
      comment: spec.comment ?? '',
      modifiers: (spec.options ?? []).map((optionId) => ({ optionId, qty: 1 })),
    }
    const picked = pickedOptions(item, request)
    state.seq.id += 1
    return {
      id: `l-${state.seq.id}`,
      menuItemId: item.id,
      name: item.name,
      qty: request.qty,
      unitPrice: unitPriceOf(item, picked),
      round: spec.round,
      addedBy: author.staffId,
      addedByName: spec.source === 'QR' ? 'QR-menyu' : author.name,
      comment: request.comment,
      modifiers: picked.map((p) => ({ optionId: p.option.id, name: p.option.name, quantity: 1 })),
      source: spec.source ?? 'TORMO',
      ...(spec.voided
        ? {
            voidedAt: ago(spec.voided.minutesAgo),
            voidReason: spec.voided.reason,
            voidedBy: author.name,
          }
        : {}),
    }
  }

  const open = (
    tableId: string,
    by: StaffMember,
    minutesAgo: number,
    lines: SeedLine[],
    extra: Partial<CheckRecord> = {},
  ): CheckRecord => {
    state.seq.check += 1
    state.seq.id += 1
    const check: CheckRecord = {
      id: `c-${state.seq.id}`,
      number: state.seq.check,
      tableId,
      openedAt: ago(minutesAgo),
      openedBy: by.staffId,
      openedByName: by.name,
      lines: lines.map((l) => line(l, by)),
      rounds: Math.max(0, ...lines.map((l) => l.round)),
      guests: 0,
      discountPct: 0,
      ...extra,
    }
    state.checks.set(check.id, check)
    return check
  }

  open(
    'v2',
    manager,
    112,
    [
      {
        item: 'kabob-assorti',
        options: ['assorti-qoy', 'assorti-tovuq', 'garnir-piyoz'],
        round: 1,
      },
      { item: 'osh-samarqand', qty: 4, options: ['osh-porsiya-oddiy'], round: 1 },
      { item: 'toshkent-salati', qty: 2, round: 1 },
      { item: 'patir', qty: 4, round: 1 },
      { item: 'kompot', qty: 2, round: 1 },
      { item: 'chak-chak', round: 2 },
      { item: 'kok-choy', qty: 2, options: ['choy-limon'], round: 2 },
    ],
    { guests: 8, guest: { id: 'g-aziz', name: 'Aziz Rahimov', phone: '998901234567' } },
  )
  const billed = open(
    'z5',
    manager,
    125,
    [
      { item: 'shashlik-qoy', qty: 4, options: ['garnir-piyoz'], round: 1 },
      { item: 'achchiq-chuchuk', round: 1 },
      { item: 'tandir-non', qty: 2, round: 1 },
      { item: 'kola', qty: 2, round: 2 },
    ],
    { guests: 4, discountPct: 10 },
  )
  billed.bill = { at: ago(4), signature: checkSignature(billed) }
  open(
    'z9',
    cashier,
    80,
    [
      { item: 'osh-toy', qty: 2, options: ['osh-porsiya-katta', 'osh-bedana'], round: 1 },
      { item: 'lagmon', options: ['achchiq-kuchli'], round: 1 },
      { item: 'manti', qty: 2, options: ['manti-qaymoq'], round: 1 },
      { item: 'olivye', round: 1, voided: { reason: 'Mehmon voz kechdi', minutesAgo: 70 } },
      { item: 'yunon-salati', round: 1 },
      { item: 'tandir-non', qty: 3, round: 1 },
      { item: 'ayron', qty: 2, round: 1 },
      { item: 'kompot', round: 1 },
      { item: 'mastava', round: 1, comment: 'Qatiqsiz' },
      { item: 'medovik', qty: 2, round: 2 },
      { item: 'qora-choy', round: 2 },
    ],
    { guests: 6 },
  )
  open(
    'z2',
    waiter,
    47,
    [
      { item: 'osh-toy', qty: 2, options: ['osh-porsiya-oddiy'], round: 1 },
      { item: 'achchiq-chuchuk', round: 1 },
      { item: 'tandir-non', qty: 2, round: 1 },
      { item: 'kok-choy', round: 1 },
    ],
    { guests: 3 },
  )
  open(
    'a3',
    cashierRu,
    35,
    [
      { item: 'lagmon', qty: 2, options: ['achchiq-orta'], round: 1, source: 'QR' },
      { item: 'shurva', round: 1, source: 'QR' },
      { item: 'limonad', options: ['limonad-tarxun'], round: 2, source: 'QR' },
    ],
    { guests: 2 },
  )
  open('z7', cashier, 18, [
    { item: 'kapuchino', options: ['kofe-350', 'sut-bodom'], round: 1, source: 'QR' },
    { item: 'medovik', round: 1, source: 'QR' },
    { item: 'kola', qty: 2, round: 0 },
  ])
  open(
    'a6',
    waiter,
    12,
    [
      { item: 'manti', qty: 2, options: ['manti-suzma'], round: 0 },
      { item: 'kok-choy', round: 0, comment: "Issiq bo'lsin" },
    ],
    { guests: 2 },
  )

  // Loyalty applied to the VIP check for its guest (5 % of the gold tier, 5 % cashback),
  // matching its lines as they stand.
  const vip = [...state.checks.values()].find((c) => c.tableId === 'v2')
  if (vip) {
    const discount = percentOf(lineSum(liveLines(vip)), 5)
    vip.loyalty = {
      ref: 'VLM-77120',
      guestId: 'vlm-1001',
      discount,
      spend: 0,
      spendKind: '',
      earn: [{ wallet: 'Keshbek', amount: percentOf(lineSum(liveLines(vip)) - discount, 5) }],
      signature: checkSignature(vip),
    }
  }
}
