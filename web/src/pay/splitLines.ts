import type { CheckLine, LinePortion } from 'tormo-contract'

/** The lines being split off, as the split drawer lists them: "2 × Osh". */
export function splitLineNames(items: CheckLine[], parts: LinePortion[]): string[] {
  return parts.map((p) => {
    const name = items.find((l) => l.id === p.id)?.name ?? p.id
    return `${p.qty} × ${name}`
  })
}
