import { onMounted, onUnmounted } from 'vue'

/** A handler returns true when it used the key, which then loses its default action. */
export type HotkeyHandler = (e: KeyboardEvent) => boolean | void

export function acceptsHotkey(e: KeyboardEvent): boolean {
  if (e.ctrlKey || e.altKey || e.metaKey) return false
  const el = e.target
  if (el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement) return false
  return true
}

/** Window-wide keys while the component is on screen, except in fields and with modifiers. */
export function useHotkeys(handler: HotkeyHandler, enabled: () => boolean = () => true): void {
  const onKey = (e: KeyboardEvent) => {
    if (!enabled() || !acceptsHotkey(e)) return
    if (handler(e)) e.preventDefault()
  }
  onMounted(() => window.addEventListener('keydown', onKey))
  onUnmounted(() => window.removeEventListener('keydown', onKey))
}
