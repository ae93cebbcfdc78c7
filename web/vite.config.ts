/// <reference types="vitest/config" />
import { defineConfig } from 'vite'
import vue from '@vitejs/plugin-vue'

export default defineConfig({
  plugins: [vue()],
  build: { outDir: 'dist', emptyOutDir: true },
  server: {
    proxy: { '/api': 'http://127.0.0.1:8250', '/healthz': 'http://127.0.0.1:8250' },
  },
  test: {
    environment: 'happy-dom',
    include: ['src/**/*.test.ts'],
    // Times are shown in the station's local zone; tests pin one so their tables hold anywhere.
    env: { TZ: 'Asia/Tashkent' },
  },
})
