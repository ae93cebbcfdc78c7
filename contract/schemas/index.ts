// Every record's check in one module. The web app loads it in a chunk of its own once the PIN
// screen shows, with the screens after sign-in, so the script drawn before the PIN screen
// carries neither the checks nor the schema library.
export * from './read.ts'
export { getDotPath, safeParse } from 'valibot'
export * from './station.ts'
export * from './floor.ts'
export * from './table.ts'
export * from './menu.ts'
export * from './online.ts'
export * from './guests.ts'
export * from './loyalty.ts'
export * from './shift.ts'
