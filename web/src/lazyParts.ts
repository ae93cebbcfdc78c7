// Parts of the app that are chunks of their own, so the page parses less before the PIN screen
// shows. The screens after sign-in load right after it has shown; dialogs and the outside mode
// while the page is idle after that, so the first opening of each draws at once.
import { loadRecordChecks } from './api/api'
import { lazyComponent } from './ui/lazyComponent'

// The till's screens come with the checks of the records they read, fetched side by side.
const till = () => Promise.all([import('./chunks/till'), loadRecordChecks()]).then(([m]) => m)
const dialogs = () => import('./chunks/dialogs')
const external = () => import('./chunks/external')

export const FloorScreen = lazyComponent(() => till().then((m) => m.FloorScreen))
export const TableScreen = lazyComponent(() => till().then((m) => m.TableScreen))
export const FailedScreen = lazyComponent(() => till().then((m) => m.FailedScreen))
export const ActionsDialog = lazyComponent(() => dialogs().then((m) => m.ActionsDialog))
export const GuestCountDialog = lazyComponent(() => dialogs().then((m) => m.GuestCountDialog))
export const ItemPickDialog = lazyComponent(() => dialogs().then((m) => m.ItemPickDialog))
export const GuestAttachDialog = lazyComponent(() => dialogs().then((m) => m.GuestAttachDialog))
export const GuestCardDialog = lazyComponent(() => dialogs().then((m) => m.GuestCardDialog))
export const LoyaltyDialog = lazyComponent(() => dialogs().then((m) => m.LoyaltyDialog))
export const ModDialog = lazyComponent(() => dialogs().then((m) => m.ModDialog))
export const PayDialog = lazyComponent(() => dialogs().then((m) => m.PayDialog))
export const PinPrompt = lazyComponent(() => dialogs().then((m) => m.PinPrompt))
export const VoidDialog = lazyComponent(() => dialogs().then((m) => m.VoidDialog))
export const ShiftDialog = lazyComponent(() => dialogs().then((m) => m.ShiftDialog))
export const SettingsDialog = lazyComponent(() => dialogs().then((m) => m.SettingsDialog))
export const ExternalOrder = lazyComponent(() => external().then((m) => m.ExternalOrder))
export const OnlineOrders = lazyComponent(() => external().then((m) => m.OnlineOrders))
