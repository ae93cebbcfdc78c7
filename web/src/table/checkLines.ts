import type { CheckLine } from 'tormo-contract'

export interface Round {
  round: number
  author: string
  lines: CheckLine[]
}

export function unsentLines(items: CheckLine[]): CheckLine[] {
  return items.filter((l) => l.round === 0)
}

/** Sent lines by kitchen send, newest send first, lines in server order. */
export function sentRounds(items: CheckLine[]): Round[] {
  const byRound = new Map<number, CheckLine[]>()
  for (const line of items) {
    if (line.round > 0) byRound.set(line.round, [...(byRound.get(line.round) ?? []), line])
  }
  return [...byRound]
    .sort(([a], [b]) => b - a)
    .map(([round, lines]) => ({ round, author: lines[0]?.addedByName ?? '', lines }))
}

export function liveCount(items: CheckLine[]): number {
  return items.filter((l) => !l.voidedAt).length
}

/** "2× Pishloq, Sous": the quantity shows only above one. */
export function modifierText(line: Pick<CheckLine, 'modifiers'>): string {
  return (line.modifiers ?? [])
    .map((m) => (m.quantity > 1 ? `${m.quantity}× ${m.name}` : m.name))
    .join(', ')
}
