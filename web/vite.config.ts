/// <reference types="vitest/config" />
import { defineConfig, type Plugin } from 'vite'
import vue from '@vitejs/plugin-vue'
import { readFileSync, readdirSync } from 'node:fs'
import { createRequire } from 'node:module'
import { dirname, join } from 'node:path'

// The product's one version, which the launcher and the Windows packages read too.
const version = readFileSync(new URL('../VERSION', import.meta.url), 'utf8').trim()

// Vue's runtime packages each carry their own copy of @vue/shared when a tool (the component test
// library) pulls in another version of it; the page takes the one copy that vue itself uses.
const vueRequire = createRequire(createRequire(import.meta.url).resolve('vue'))
const vueShared = join(
  dirname(vueRequire.resolve('@vue/shared/package.json')),
  'dist/shared.esm-bundler.js',
)

// Scoped styles mark each component's elements with an attribute named after the component's id,
// repeated in every selector of its styles and in its script. The build numbers the components
// in the order of their paths instead of hashing them: two characters instead of eight.
const components = (readdirSync(new URL('./src', import.meta.url), { recursive: true }) as string[])
  .filter((f) => f.endsWith('.vue'))
  .map((f) => `src/${f.replaceAll('\\', '/')}`)
  .sort()
const shortIds = new Map(components.map((f, i) => [f, i.toString(36).padStart(2, '0')]))
function componentId(
  path: string,
  source: string,
  production = false,
  hash: (t: string) => string,
) {
  return (production && shortIds.get(path)) || hash(path + (production ? source : ''))
}

// Every screen shows Latin text from its first frame, and the browser would only ask for the font
// once the script has drawn the PIN screen and its style is worked out; the page asks for it at
// once. The other subsets are still fetched only when one of their letters shows.
function preloadLatinFont(): Plugin {
  return {
    name: 'tormo:preload-latin-font',
    apply: 'build',
    transformIndexHtml: {
      order: 'post',
      handler(_html, { bundle }) {
        const isLatin = (f: string) =>
          /\/Onest-latin-[\w-]+\.woff2$/.test(f) && !/latin-ext/.test(f)
        const font = Object.keys(bundle ?? {}).find(isLatin)
        if (!font) return []
        const attrs = { rel: 'preload', href: `/${font}`, as: 'font', type: 'font/woff2' }
        return [{ tag: 'link', attrs: { ...attrs, crossorigin: true }, injectTo: 'head' }]
      },
    },
  }
}

const posUrl = process.env.TORMO_POS_URL || 'http://127.0.0.1:8250'
const posProxy = { '/api': posUrl, '/healthz': posUrl }

export default defineConfig({
  plugins: [vue({ features: { componentIdGenerator: componentId } }), preloadLatinFont()],
  // Every component is written with <script setup>: the Options API is left out of Vue.
  define: {
    __VUE_OPTIONS_API__: 'false',
    __VUE_PROD_DEVTOOLS__: 'false',
    __VUE_PROD_HYDRATION_MISMATCH_DETAILS__: 'false',
    __TORMO_VERSION__: JSON.stringify(version),
  },
  resolve: { alias: [{ find: /^@vue\/shared$/, replacement: vueShared }] },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // The kiosk's web views all load module scripts and know modulepreload.
    modulePreload: { polyfill: false },
  },
  // For development without the launcher: /api and /healthz go to the stand-in (or the
  // server named by TORMO_POS_URL), as the launcher's proxy would send them.
  server: { proxy: posProxy },
  preview: { proxy: posProxy },
  test: {
    environment: 'happy-dom',
    include: ['src/**/*.test.ts'],
    setupFiles: ['src/i18n/testSetup.ts', 'src/testing/recordChecksSetup.ts'],
    // Times are shown in the station's local zone; tests pin one so their tables hold anywhere.
    env: { TZ: 'Asia/Tashkent' },
  },
})
