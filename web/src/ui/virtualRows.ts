export interface RowWindow {
  /** Index of the first cell to draw. */
  first: number
  /** Index after the last cell to draw. */
  last: number
  /** Empty space standing in for the rows above and below the drawn ones. */
  padTop: number
  padBottom: number
}

/**
 * Which cells of a grid with fixed row heights to draw for a scroll position: the rows on
 * screen plus `spare` rows either side. Floors and menus of thousands of cells stay cheap to
 * re-render because only about a screenful is ever in the document.
 */
export function rowWindow(
  cells: number,
  columns: number,
  rowStep: number,
  scrollTop: number,
  viewHeight: number,
  spare = 2,
): RowWindow {
  const cols = Math.max(1, columns)
  const rows = Math.ceil(cells / cols)
  const firstRow = Math.max(0, Math.floor(scrollTop / rowStep) - spare)
  const lastRow = Math.min(
    rows,
    Math.ceil((scrollTop + Math.max(viewHeight, rowStep)) / rowStep) + spare,
  )
  return {
    first: Math.min(cells, firstRow * cols),
    last: Math.min(cells, lastRow * cols),
    padTop: firstRow * rowStep,
    padBottom: Math.max(0, rows - lastRow) * rowStep,
  }
}
