import { onUnmounted, reactive, watch, type Ref } from 'vue'

/** Follows the content box of an element; 0 × 0 until it is on screen. */
export function useElementSize(target: Ref<HTMLElement | null | undefined>): {
  w: number
  h: number
} {
  const size = reactive({ w: 0, h: 0 })
  const observer = new ResizeObserver((entries) => {
    const box = entries[entries.length - 1]?.contentRect
    if (box) {
      size.w = box.width
      size.h = box.height
    }
  })
  watch(
    target,
    (el, old) => {
      if (old) observer.unobserve(old)
      if (el) observer.observe(el)
    },
    { immediate: true, flush: 'post' },
  )
  onUnmounted(() => observer.disconnect())
  return size
}
