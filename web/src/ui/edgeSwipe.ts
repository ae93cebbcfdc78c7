import type { Directive } from 'vue'

// A sideways strip (category chips, halls) that a finger pulls past its first or last chip
// hands the pull on to the browser, which takes it for a swipe back or forward through its
// history, and the app is gone. Such a pull is dropped from its first move to its end; a pull
// the strip can follow scrolls it as before. The window's own pulls are stopped in the styles.

interface Pull {
  x: number
  y: number
  /** null until the first move tells which way the pull goes. */
  dropped: boolean | null
}

const pulls = new WeakMap<HTMLElement, Pull>()

function start(this: HTMLElement, e: TouchEvent): void {
  const t = e.touches[0]
  if (t) pulls.set(this, { x: t.clientX, y: t.clientY, dropped: null })
}

function move(this: HTMLElement, e: TouchEvent): void {
  const pull = pulls.get(this)
  const t = e.touches[0]
  if (!pull || !t) return
  if (pull.dropped === null) pull.dropped = pastEdge(this, t.clientX - pull.x, t.clientY - pull.y)
  if (pull.dropped && e.cancelable) e.preventDefault()
}

/** True for a sideways pull towards an edge the strip already shows. */
export function pastEdge(strip: HTMLElement, dx: number, dy: number): boolean {
  if (Math.abs(dx) <= Math.abs(dy)) return false
  const atStart = strip.scrollLeft <= 0
  const atEnd = strip.scrollLeft + strip.clientWidth >= strip.scrollWidth - 1
  return dx > 0 ? atStart : atEnd
}

export const vNoEdgeSwipe: Directive<HTMLElement> = {
  mounted(el) {
    el.addEventListener('touchstart', start, { passive: true })
    // Not passive: only a listener that may cancel can keep the pull from the browser.
    el.addEventListener('touchmove', move, { passive: false })
  },
  unmounted(el) {
    el.removeEventListener('touchstart', start)
    el.removeEventListener('touchmove', move)
  },
}
