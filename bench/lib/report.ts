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

/** A figure that could not be taken counts against the build, never as a pass. */
const missing = (f: Figure) => !Number.isFinite(f.after)
const regressed = (f: Figure) => missing(f) || f.after > f.goal * REGRESSION_FACTOR

function verdict(f: Figure): string {
  if (missing(f)) return 'NOT MEASURED'
  if (f.after <= f.goal) return 'goal met'
  return regressed(f) ? 'REGRESSION' : 'over goal'
}

// Said again at the end of the run, below whatever the bench printed after its tables.
const alarms: string[] = []

/**
 * Prints the table. `judged` false prints it for reference only (figures that machine load
 * inflates, say): it gives no verdict, so that no REGRESSION word stands where none is raised.
 */
export function printFigures(title: string, figures: Figure[], judged = true): void {
  const rows = [
    ['measure', 'goal', 'before', 'after', 'after/before', ''],
    ...figures.map((f) => [
      f.name,
      `≤ ${fmt(f.goal, f.unit)}`,
      fmt(f.before, f.unit),
      fmt(f.after, f.unit),
      f.before && Number.isFinite(f.after) ? `${(f.after / f.before).toFixed(2)}×` : '-',
      judged ? verdict(f) : '',
    ]),
  ]
  const widths = rows[0]!.map((_, c) => Math.max(...rows.map((r) => r[c]!.length)))
  console.log(`\n${title}`)
  for (const r of rows) console.log(r.map((cell, c) => cell.padEnd(widths[c]!)).join('  '))
  if (!judged) return
  for (const f of figures.filter(regressed)) {
    const line = missing(f)
      ? `REGRESSION: ${f.name} was not measured`
      : `REGRESSION: ${f.name} ${fmt(f.after, f.unit)} is ${(f.after / f.goal).toFixed(2)}× ` +
        `its goal of ${fmt(f.goal, f.unit)}`
    console.log(line)
    alarms.push(line)
    process.exitCode = 1
  }
}

/** Repeats every regression line once more, last, and says so when there was none. */
export function printVerdict(): void {
  console.log('')
  if (alarms.length === 0)
    console.log(`no regression: every figure within ${REGRESSION_FACTOR}× its goal`)
  for (const line of alarms) console.log(line)
}

export function median(values: number[]): number {
  if (values.length === 0) return NaN
  const sorted = [...values].sort((a, b) => a - b)
  return sorted[Math.floor(sorted.length / 2)]!
}
