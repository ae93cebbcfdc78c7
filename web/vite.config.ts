/// <reference types="vitest/config" />
import { defineConfig } from 'vite'
import vue from '@vitejs/plugin-vue'

const posUrl = process.env.TORMO_POS_URL || 'http://127.0.0.1:8250'
const posProxy = { '/api': posUrl, '/healthz': posUrl }

export default defineConfig({
  plugins: [vue()],
  // Every component is written with <script setup>: the Options API is left out of Vue.
  define: { __VUE_OPTIONS_API__: 'false', __VUE_PROD_DEVTOOLS__: 'false' },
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
