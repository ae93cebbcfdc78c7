import { nextTick } from 'vue'

/**
 * Waits until a virtual grid has drawn its spare rows, which it does once the frame after its
 * first cells has gone by (a test document lays nothing out, so all it shows is those rows).
 */
export async function spareRowsDrawn(): Promise<void> {
  await new Promise<void>((resolve) => requestAnimationFrame(() => setTimeout(resolve)))
  await nextTick()
}
