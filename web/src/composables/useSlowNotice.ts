import { onUnmounted, ref, watch, type Ref } from 'vue'

/**
 * How long a request that changes something may run before its control says that the POS
 * server keeps it waiting. Such a request is never abandoned (it might be done all the same),
 * so the cashier is told why nothing happens instead of being left to tap again.
 */
export const SLOW_NOTICE_MS = 3000

/** True while `busy` has held for SLOW_NOTICE_MS or longer. */
export function useSlowNotice(busy: () => boolean): Ref<boolean> {
  const slow = ref(false)
  let timer: ReturnType<typeof setTimeout> | undefined
  watch(
    busy,
    (now) => {
      clearTimeout(timer)
      slow.value = false
      if (now) timer = setTimeout(() => (slow.value = true), SLOW_NOTICE_MS)
    },
    { immediate: true },
  )
  onUnmounted(() => clearTimeout(timer))
  return slow
}
