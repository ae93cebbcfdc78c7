// What the floor and menu bench runs inside the page (Playwright sends these functions over as
// their source, so they use nothing from outside themselves but their argument): the marks that
// open and close each stretch the bench times.
import { endMark, startMark } from './trace.ts'

/** The marks of a stretch, and of the same stretch carried on until its frame is painted. */
export interface Marks {
  start: string
  end: string
  frameStart: string
  frameEnd: string
}
export const marksOf = (what: string): Marks => ({
  start: startMark(what),
  end: endMark(what),
  frameStart: startMark(`${what}-frame`),
  frameEnd: endMark(`${what}-frame`),
})
export const FLOOR_MARKS = marksOf('floor')
export const KEY_MARKS = marksOf('key')

// In the page: marks the stretch from the moment the /api/floor body has been read to the next
// change of the document with the cards in it (JSON parsing, reactivity and patching included),
// and on until the frame that shows it has been painted (style, layout and paint besides, and
// whatever else the page did meanwhile); counts the stretches closed.
export function watchFloorRenders(marks: Marks): void {
  const w = window as unknown as { floorRenders: number }
  w.floorRenders = 0
  let answered = false
  const text = Response.prototype.text
  Response.prototype.text = async function (this: Response) {
    const body = await text.call(this)
    if (this.url.endsWith('/api/floor')) {
      answered = true
      // The stretch judged opens last and closes first, so no other mark falls inside it.
      performance.mark(marks.frameStart)
      performance.mark(marks.start)
    }
    return body
  }
  addEventListener('DOMContentLoaded', () => {
    new MutationObserver(() => {
      if (!answered || !document.querySelector('.oc')) return
      performance.mark(marks.end)
      answered = false
      // A frame's callbacks run before its style, layout and paint; a message posted from
      // one arrives after them.
      requestAnimationFrame(() => {
        const channel = new MessageChannel()
        channel.port1.onmessage = () => {
          performance.mark(marks.frameEnd)
          w.floorRenders++
        }
        channel.port2.postMessage(0)
      })
    }).observe(document.body, { childList: true, subtree: true, characterData: true })
  })
}

// In the page: types the text into the menu's search, one keystroke at a time, and marks each
// from the input event to the grid being patched, and on until its frame has been painted.
export async function typeSearch(args: Marks & { text: string }): Promise<void> {
  const input = document.querySelector<HTMLInputElement>('.pane input.field')!
  const channel = new MessageChannel()
  for (let i = 1; i <= args.text.length; i++) {
    performance.mark(args.frameStart)
    performance.mark(args.start)
    input.value = args.text.slice(0, i)
    input.dispatchEvent(new Event('input'))
    // Vue queued its patch as a microtask while the event was handled; this one runs right
    // after it, before the browser turns to anything else (a frame, a picture).
    queueMicrotask(() => performance.mark(args.end))
    await new Promise<void>((resolve) => {
      requestAnimationFrame(() => {
        channel.port1.onmessage = () => resolve()
        channel.port2.postMessage(0)
      })
    })
    performance.mark(args.frameEnd)
    await new Promise((r) => setTimeout(r, 50))
  }
}
