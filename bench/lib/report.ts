// The table a bench prints: each figure before and after side by side, against its goal, with a
// loud line for every figure that has drifted far past its goal, so a slow change is seen the
// day it lands. Timings never fail a test; the bench's exit status is 1 when a line is printed.

export interface Figure {
  name: string
  unit: string
  goal: number
  /** Older build, when one was measured alongside. */
  before?: number
  after: number
}

/** How far past its goal a figure may drift before the bench calls it a regression. */
export const REGRESSION_FACTOR = 1.5

const fmt = (v: number | undefined, unit: string) =>
  v === undefined || Number.isNaN(v) ? '-' : `${v.toFixed(v >= 100 ? 0 : 1)} ${unit}`

function verdict(f: Figure): string {
  if (f.after <= f.goal) return 'goal met'
  return f.after > f.goal * REGRESSION_FACTOR ? 'REGRESSION' : 'over goal'
}

export function printFigures(title: string, figures: Figure[]): void {
  const rows = [
    ['measure', 'goal', 'before', 'after', 'after/before', ''],
    ...figures.map((f) => [
      f.name,
      `≤ ${fmt(f.goal, f.unit)}`,
      fmt(f.before, f.unit),
      fmt(f.after, f.unit),
      f.before ? `${(f.after / f.before).toFixed(2)}×` : '-',
      verdict(f),
    ]),
  ]
  const widths = rows[0]!.map((_, c) => Math.max(...rows.map((r) => r[c]!.length)))
  console.log(`\n${title}`)
  for (const r of rows) console.log(r.map((cell, c) => cell.padEnd(widths[c]!)).join('  '))
  for (const f of figures) {
    if (f.after <= f.goal * REGRESSION_FACTOR) continue
    console.log(
      `REGRESSION: ${f.name} ${fmt(f.after, f.unit)} is ${(f.after / f.goal).toFixed(1)}× its goal of ${fmt(f.goal, f.unit)}`,
    )
    process.exitCode = 1
  }
}

export function median(values: number[]): number {
  if (values.length === 0) return NaN
  const sorted = [...values].sort((a, b) => a - b)
  return sorted[Math.floor(sorted.length / 2)]!
}
