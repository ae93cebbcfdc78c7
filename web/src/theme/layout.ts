// The sizes that both the stylesheets and the code depend on: screen widths at which layouts
// change, and the cells of the grids whose visible rows are computed. Components read them
// from here in their scripts and, through `v-bind()`, in their styles, so the two always agree.

/** Window sizes, in pixels, at which screens change their layout. */
export const BREAKPOINTS = {
  /** Below this width the header and the floor take their narrow forms. */
  narrow: 700,
  /** From this width order screens show menu and check side by side, the PIN screen its picture. */
  sideBySide: 720,
  /** Above this width the check pane is wide. */
  widePane: 1100,
  /** Below this height the PIN keys are small. */
  shortWindow: 640,
} as const

export const CHECK_PANE = { width: 380, wideWidth: 420 } as const

/** The floor's open-check cards: fixed-height rows, as many columns as fit. */
export const ORDER_GRID = { minColumn: 230, minColumnNarrow: 160, row: 290, gap: 6, padding: 8 }

/** The menu's dish cards: taller rows when pictures are shown. */
export const MENU_GRID = { minColumn: 150, row: 96, rowWithImages: 172, gap: 8, padding: 12 }

/** The hall map's table tiles. */
export const TABLE_TILE = { minColumn: 150, minRow: 120 }

export const PIN_KEY = { size: 88, smallSize: 72 }

export const isNarrow = (width: number) => width < BREAKPOINTS.narrow
export const isSideBySide = (width: number) => width >= BREAKPOINTS.sideBySide
export const checkPaneWidth = (width: number) =>
  width > BREAKPOINTS.widePane ? CHECK_PANE.wideWidth : CHECK_PANE.width
export const pinKeySize = (height: number) =>
  height < BREAKPOINTS.shortWindow ? PIN_KEY.smallSize : PIN_KEY.size
