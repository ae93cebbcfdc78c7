// A tap counts only on a control the cashier could have seen. When one tap closes a dialog or
// swaps a control, the next tap of a hurried double tap lands on whatever is now under the
// finger: the dish under a closing dialog, the bill button that took the send button's place,
// the backdrop of a drawer that just opened. This guard, on the page's click events, lets such
// a tap do nothing. A tap on a control is dropped when, less than its quiet time before the
// finger came down (or while it was down):
// - the control, or a box holding it, was put on the page or shown (a screen, a dialog, a
//   control that appeared in another's place);
// - a layer (a dialog, sheet or drawer, marked `data-layer`) was taken away, uncovering it;
// - it was given to another thing in place (its `data-tap-key` changed);
// - it is the control last tapped, and it was turned off and on again since (its answer came
//   back: a print or a report repeated at once is a double tap).
// The quiet time is 500 ms, or a box's own `data-tap-quiet` in ms; a dropped tap starts it over,
// so a triple tap is dropped whole. Repeated taps on a control that stays as it was (a dish, a
// key of a pad) all count. Keyboard presses are not taps.

export const QUIET_MS = 500

export interface TapGuard {
  /** Ms until a tap starting now on `el` would count; 0 when it would now. */
  readyIn(el: Element): number
  stop(): void
}

// How long a click may follow its pointer-down and still be read as that tap.
const TAP_SPAN_MS = 5000

export function installTapGuard(win: Window = window, now = realTime): TapGuard {
  const doc = win.document
  const shownAt = new WeakMap<Node, number>()
  let uncoveredAt = -Infinity
  let lastTapped: Element | null = null
  let down: { at: number } | null = null

  const observer = new MutationObserver((records) => {
    const t = now()
    for (const r of records) noteChange(r, t)
  })

  function noteChange(r: MutationRecord, t: number): void {
    if (r.type === 'childList') {
      for (const node of r.addedNodes) if (node.nodeType === 1) shownAt.set(node, t)
      for (const node of r.removedNodes) if (isLayer(node)) uncoveredAt = t
      return
    }
    const el = r.target as Element
    const name = r.attributeName
    if (name === 'style' && hiddenByStyle(r.oldValue) && !hiddenByStyle(el.getAttribute('style')))
      shownAt.set(el, t)
    else if (name === 'hidden' && !el.hasAttribute('hidden')) shownAt.set(el, t)
    else if (name === 'data-tap-key') shownAt.set(el, t)
    else if (name === 'disabled' && el === lastTapped) shownAt.set(el, t)
  }

  function readyIn(el: Element, start = now()): number {
    let until = uncoveredAt + QUIET_MS
    for (let n: Node | null = el; n && n !== doc; n = n.parentNode) {
      const at = shownAt.get(n)
      if (at !== undefined) until = Math.max(until, at + quietOf(n))
    }
    return Math.max(0, until - start)
  }

  const onDown = () => {
    down = { at: now() }
  }
  const onClick = (e: MouseEvent) => {
    const target = e.target
    if (e.detail === 0 || !(target instanceof Element)) return // a key, not a finger
    const t = now()
    const start = down && t - down.at < TAP_SPAN_MS ? down.at : t
    down = null
    const control = target.closest('button, [role=button], a, input, label') ?? target
    if (readyIn(target, start) > 0) {
      e.preventDefault()
      e.stopImmediatePropagation()
      // The finger is still hurrying: it has not stopped to look, so the quiet time starts over.
      shownAt.set(control, t)
      return
    }
    lastTapped = control
  }

  observer.observe(doc.body, {
    subtree: true,
    childList: true,
    attributes: true,
    attributeOldValue: true,
    attributeFilter: ['style', 'hidden', 'disabled', 'data-tap-key'],
  })
  // Capturing on the window runs before any handler of the page.
  win.addEventListener('pointerdown', onDown, { capture: true, passive: true })
  win.addEventListener('click', onClick, { capture: true })

  return {
    readyIn: (el) => readyIn(el),
    stop() {
      observer.disconnect()
      win.removeEventListener('pointerdown', onDown, { capture: true })
      win.removeEventListener('click', onClick, { capture: true })
    },
  }
}

/**
 * The page's high-resolution time. A fresh mark is read rather than `performance.now()`, which
 * test tools replace with a fake clock: a cashier's fingers move in real time, whatever the
 * page's timers are made to do.
 */
function realTime(): number {
  return typeof PerformanceMark === 'function'
    ? new PerformanceMark('tap').startTime
    : performance.now()
}

function isLayer(node: Node): boolean {
  if (node.nodeType !== 1) return false
  const el = node as Element
  return el.hasAttribute('data-layer') || el.querySelector('[data-layer]') !== null
}

function quietOf(node: Node): number {
  const own = Number((node as Element).getAttribute?.('data-tap-quiet'))
  return own > 0 ? own : QUIET_MS
}

// v-show hides with an inline `display: none`.
function hiddenByStyle(style: string | null): boolean {
  return !!style && /display:\s*none/.test(style)
}
