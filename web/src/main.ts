import { createApp } from 'vue'
import './theme/index.css'
import App from './App.vue'
import { langReady, prefetchRussianWhenIdle, sessionLang } from './i18n/translate'
import { appState } from './state/appState'

// A Russian station, or a resumed Russian session, draws its first frame in Russian: its table
// is loaded before the app mounts. Anywhere else it is loaded once the page is idle.
const startsRussian = appState.lang === 'ru' || sessionLang(appState.session?.lang) === 'ru'

void langReady(startsRussian ? 'ru' : 'uz').then(() => {
  createApp(App).mount('#app')
  prefetchRussianWhenIdle()
  // The tap guard comes in its own small chunk as the PIN screen shows, long before the first
  // screen with dialogs: the script the PIN screen waits for stays lean. Scripts that drive the
  // page (end-to-end tests, benches) ask it when a control takes taps, as a cashier looks first.
  void import('./ui/tapGuard').then(({ installTapGuard }) => {
    window.tormoTapReadyIn = installTapGuard().readyIn
  })
})
