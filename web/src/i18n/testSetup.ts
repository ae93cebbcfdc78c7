import { loadRussian } from './translate'

// Component tests switch appState.lang to Russian directly: its table must be in place.
await loadRussian()
