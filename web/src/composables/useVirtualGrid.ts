import { computed, onUnmounted, reactive, ref, watch } from 'vue'
import { rowWindow } from '../ui/virtualRows'

/** Rows drawn beyond each edge of the screen, so a scroll finds its next rows drawn already. */
const SPARE_ROWS = 2

/** What a virtual grid needs to know, given the measured size of its scrolling box. */
export interface GridShape {
  /** Number of cells, fillers included. */
  cells: number
  /** Cells with something in them, when fillers follow them; all cells otherwise. */
  filled?: number
  columns: number
  /** Row height plus the gap below it. */
  rowStep: number
}

/**
 * A grid of fixed-height rows inside a scrolling box, drawn a screenful at a time so that
 * floors and menus of thousands of cells stay quick to re-render.
 *
 * The drawn rows follow the box's real scroll position: a box created anew (after a `v-if`)
 * starts at the top, and one whose content shrank is scrolled back by the browser without a
 * scroll event once it can no longer scroll. The position is read on scroll events and when
 * the box or its content changes size, from a resize observer: its callbacks run after the
 * browser's layout, so the read never forces a layout in the middle of a render (reading it
 * right after Vue's patch made every floor render lay the whole page out first).
 */
export function useVirtualGrid(measure: (size: { w: number; h: number }) => GridShape) {
  const el = ref<HTMLElement | null>(null)
  const size = reactive({ w: 0, h: 0 })
  const scrollTop = ref(0)
  const shape = computed(() => measure(size))
  const spare = ref(0)
  const window = computed(() =>
    rowWindow(
      shape.value.cells,
      shape.value.columns,
      shape.value.rowStep,
      scrollTop.value,
      size.h,
      spare.value,
    ),
  )
  // The grid's first content is drawn a screenful alone, and the spare rows beyond the screen
  // once that frame has been painted: they are more than a third of the cells, and nobody sees
  // them until a scroll, which draws the rows it brings on screen at once in any case.
  let spareTimer: ReturnType<typeof setTimeout> | undefined
  let spareFrame = 0
  watch(
    () => (shape.value.filled ?? shape.value.cells) > 0,
    (hasCells) => {
      if (!hasCells || spareFrame) return
      spareFrame = requestAnimationFrame(() => {
        spareTimer = setTimeout(() => (spare.value = SPARE_ROWS))
      })
    },
    { immediate: true },
  )

  const readScroll = () => {
    scrollTop.value = el.value?.scrollTop ?? 0
  }
  const observer = new ResizeObserver((entries) => {
    for (const entry of entries) {
      if (entry.target !== el.value) continue
      size.w = entry.contentRect.width
      size.h = entry.contentRect.height
    }
    readScroll()
  })
  // The content is the box's one child, the padded grid; its height follows the cells.
  let content: Element | null = null
  const followContent = () => {
    const next = el.value?.firstElementChild ?? null
    if (next === content) return
    if (content) observer.unobserve(content)
    if (next) observer.observe(next)
    content = next
  }
  watch(
    el,
    (box, old) => {
      if (old) {
        old.removeEventListener('scroll', readScroll)
        observer.unobserve(old)
      }
      // A new box stands at the top; its real position arrives with the observer's first call.
      scrollTop.value = 0
      if (box) {
        box.addEventListener('scroll', readScroll, { passive: true })
        observer.observe(box)
      }
      followContent()
    },
    { immediate: true, flush: 'post' },
  )
  onUnmounted(() => {
    cancelAnimationFrame(spareFrame)
    clearTimeout(spareTimer)
    el.value?.removeEventListener('scroll', readScroll)
    observer.disconnect()
  })

  return { el, size, shape, window }
}
