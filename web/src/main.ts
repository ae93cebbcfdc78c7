import { createApp } from 'vue'
import './theme/index.css'
import App from './App.vue'

createApp(App).mount('#app')
