/**
 * A backdrop closes its overlay only when a tap starts and ends on the backdrop itself: a
 * press that began inside the box and slid out (selecting text in a field, say) must not.
 */
export function useBackdropClose(close: () => void): {
  down: (e: PointerEvent) => void
  click: (e: MouseEvent) => void
} {
  let downOnSelf = false
  return {
    down: (e) => {
      downOnSelf = e.target === e.currentTarget
    },
    click: (e) => {
      if (downOnSelf && e.target === e.currentTarget) close()
      downOnSelf = false
    },
  }
}
