import { defineAsyncComponent, type Component } from 'vue'

// Parts of the app in chunks of their own are fetched and evaluated one after another, in the
// order they were declared, once the page has loaded and whenever it is idle; so the first use
// of each finds its code loaded and draws at once.

type Loader = () => Promise<unknown>

const all: Loader[] = []
const waiting: Loader[] = []
let scheduled = false

// A quiet moment: requestIdleCallback where the browser has it (not every WebKit does).
// Without a window (a test's page already torn down) there is nothing left to load for.
function whenIdle(run: () => void): void {
  if (typeof window === 'undefined') return
  if ('requestIdleCallback' in window) requestIdleCallback(run, { timeout: 2000 })
  else setTimeout(run, 50)
}

function loadNextWhenIdle(): void {
  whenIdle(() => {
    const next = waiting.shift()
    if (!next) {
      scheduled = false
      return
    }
    // A failed fetch is tried again at first use, where Vue reports it.
    next()
      .catch(() => {})
      .finally(loadNextWhenIdle)
  })
}

function schedule(): void {
  if (scheduled) return
  scheduled = true
  if (document.readyState === 'complete') loadNextWhenIdle()
  else window.addEventListener('load', loadNextWhenIdle, { once: true })
}

/** A component loaded from its own chunk: while the page is idle, or when first drawn. */
export function lazyComponent<T extends Component>(load: () => Promise<T>): T {
  const component = defineAsyncComponent(load)
  // Loading through the wrapper's own loader lets it draw the component at once afterwards.
  const loader = (component as { __asyncLoader?: Loader }).__asyncLoader ?? load
  all.push(loader)
  waiting.push(loader)
  schedule()
  return component
}

/** Loads every lazy component now (tests that open dialogs at once call this first). */
export async function loadLazyComponents(): Promise<void> {
  await Promise.all(all.map((load) => load()))
}
