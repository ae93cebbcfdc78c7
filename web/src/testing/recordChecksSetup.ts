import { loadRecordChecks } from '../api/api'

// The page has the after-sign-in checks in place once the till's screens are; component tests
// start from there, as the screens they mount do.
await loadRecordChecks()
