import { createApp } from 'vue'
import './theme/index.css'
import App from './App.vue'
import { langReady, prefetchRussianWhenIdle, sessionLang } from './i18n/translate'
import { appState } from './state/appState'
import { installTapGuard } from './ui/tapGuard'

// A Russian station, or a resumed Russian session, draws its first frame in Russian: its table
// is loaded before the app mounts. Anywhere else it is loaded once the page is idle.
const startsRussian = appState.lang === 'ru' || sessionLang(appState.session?.lang) === 'ru'

// Installed before the first screen mounts, so that screen is seen appearing too. Scripts that
// drive the page (end-to-end tests, benches) ask it when a control takes taps, as a cashier
// looks before tapping.
window.tormoTapReadyIn = installTapGuard().readyIn

void langReady(startsRussian ? 'ru' : 'uz').then(() => {
  createApp(App).mount('#app')
  prefetchRussianWhenIdle()
})
