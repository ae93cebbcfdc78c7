// Lint rules for the TypeScript and Vue sources. Formatting is Prettier's job, so only rules
// that catch mistakes are on; the type checker (tsc, vue-tsc) already finds undefined names.
import js from '@eslint/js'
import { defineConfig, globalIgnores } from 'eslint/config'
import pluginVue from 'eslint-plugin-vue'
import tseslint from 'typescript-eslint'

export default defineConfig([
  globalIgnores(['build/', 'web/dist/', 'e2e/out/', 'test-results/']),
  js.configs.recommended,
  tseslint.configs.recommended,
  pluginVue.configs['flat/essential'],
  {
    files: ['**/*.vue'],
    languageOptions: { parserOptions: { parser: tseslint.parser } },
  },
  {
    rules: {
      'no-undef': 'off',
      // The app's own building blocks (Sheet, Drawer, Icon...) are imported by name in each
      // <script setup>, never registered globally, so a one-word name cannot shadow an HTML tag.
      'vue/multi-word-component-names': 'off',
    },
  },
])
