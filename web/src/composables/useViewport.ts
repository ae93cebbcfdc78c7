import { reactive } from 'vue'

let viewport: { w: number; h: number } | null = null

/** The window's inner size, shared by the whole page and kept current on resize. */
export function useViewport(): { readonly w: number; readonly h: number } {
  if (!viewport) {
    const vp = reactive({ w: window.innerWidth, h: window.innerHeight })
    window.addEventListener('resize', () => {
      vp.w = window.innerWidth
      vp.h = window.innerHeight
    })
    viewport = vp
  }
  return viewport
}
