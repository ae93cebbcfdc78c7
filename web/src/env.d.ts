declare module '*.vue' {
  import type { DefineComponent } from 'vue'
  const component: DefineComponent<object, object, unknown>
  export default component
}

// Replaced at build time by the product's version (vite.config.ts).
declare const __TORMO_VERSION__: string

interface Window {
  /** Ms until a tap on the element would count (the page's tap guard). */
  tormoTapReadyIn?: (el: Element) => number
}
