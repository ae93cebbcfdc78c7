import { onUnmounted, ref, type Ref } from 'vue'

/** The current time in ms, refreshed every `intervalMs` while the component is on screen. */
export function useNow(intervalMs: number): Ref<number> {
  const now = ref(Date.now())
  const timer = setInterval(() => (now.value = Date.now()), intervalMs)
  onUnmounted(() => clearInterval(timer))
  return now
}
