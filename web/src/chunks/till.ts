// One chunk for the screens after sign-in: the floor and a table with its menu. Loaded as soon
// as the PIN screen has shown, so it is in place long before a PIN is typed.
export { default as FloorScreen } from '../floor/FloorScreen.vue'
export { default as TableScreen } from '../table/TableScreen.vue'
export { default as FailedScreen } from '../shell/FailedScreen.vue'
