/// <reference types="vitest/config" />
import { defineConfig } from 'vite'
import vue from '@vitejs/plugin-vue'
import { readFileSync } from 'node:fs'

// The product's one version, which the launcher and the Windows packages read too.
const version = readFileSync(new URL('../VERSION', import.meta.url), 'utf8').trim()

const posUrl = process.env.TORMO_POS_URL || 'http://127.0.0.1:8250'
const posProxy = { '/api': posUrl, '/healthz': posUrl }

export default defineConfig({
  plugins: [vue()],
  // Every component is written with <script setup>: the Options API is left out of Vue.
  define: {
    __VUE_OPTIONS_API__: 'false',
    __VUE_PROD_DEVTOOLS__: 'false',
    __TORMO_VERSION__: JSON.stringify(version),
  },
  build: { outDir: 'dist', emptyOutDir: true },
  // For development without the launcher: /api and /healthz go to the stand-in (or the
  // server named by TORMO_POS_URL), as the launcher's proxy would send them.
  server: { proxy: posProxy },
  preview: { proxy: posProxy },
  test: {
    environment: 'happy-dom',
    include: ['src/**/*.test.ts'],
    // Times are shown in the station's local zone; tests pin one so their tables hold anywhere.
    env: { TZ: 'Asia/Tashkent' },
  },
})
