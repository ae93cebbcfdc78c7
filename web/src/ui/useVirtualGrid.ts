import { computed, onUnmounted, ref, watch } from 'vue'
import { useElementSize } from './useElementSize'
import { rowWindow } from './virtualRows'

/** What a virtual grid needs to know, given the measured size of its scrolling box. */
export interface GridShape {
  /** Number of cells, fillers included. */
  cells: number
  columns: number
  /** Row height plus the gap below it. */
  rowStep: number
}

/**
 * A grid of fixed-height rows inside a scrolling box, drawn a screenful at a time so that
 * floors and menus of thousands of cells stay quick to re-render.
 *
 * The drawn rows follow the box's real scroll position, and that position is read again
 * whenever the box is created, resized or its content changes, not only on scroll events:
 * a box created anew (after a `v-if`) starts at the top, and one whose content shrank is
 * scrolled back by the browser without a scroll event once it can no longer scroll.
 */
export function useVirtualGrid(measure: (size: { w: number; h: number }) => GridShape) {
  const el = ref<HTMLElement | null>(null)
  const size = useElementSize(el)
  const scrollTop = ref(0)
  const shape = computed(() => measure(size))
  const window = computed(() =>
    rowWindow(shape.value.cells, shape.value.columns, shape.value.rowStep, scrollTop.value, size.h),
  )

  const readScroll = () => {
    scrollTop.value = el.value?.scrollTop ?? 0
  }
  watch(
    el,
    (box, old) => {
      old?.removeEventListener('scroll', readScroll)
      box?.addEventListener('scroll', readScroll, { passive: true })
      readScroll()
    },
    { immediate: true, flush: 'post' },
  )
  // After the DOM has taken the new size or content, the browser may have moved the box.
  watch(
    () => [size.w, size.h, shape.value.cells, shape.value.columns, shape.value.rowStep],
    readScroll,
    { flush: 'post' },
  )
  onUnmounted(() => el.value?.removeEventListener('scroll', readScroll))

  return { el, size, shape, window }
}
