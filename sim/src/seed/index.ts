// The demo data the stand-in starts with (and returns to on reset).
import type { PosState } from '../model.ts'
import { seedOpenChecks } from './checks.ts'
import { seedHalls, seedTables } from './floor.ts'
import { seedHistory } from './history.ts'
import { categories, seedMenuItems } from './menu.ts'
import { seedAggregators, seedOnlineOrders } from './online.ts'
import { seedGuests, seedLoyaltyGuests } from './people.ts'
import { seedStaff } from './staff.ts'

export interface SeedOptions {
  /** Start with the shift open (the default) or closed. */
  shiftOpen?: boolean
}

export const LOYALTY_PORT = 8300

export function createSeed(now: Date, opts: SeedOptions = {}): PosState {
  const ago = (minutes: number) => new Date(now.getTime() - minutes * 60_000).toISOString()
  const state: PosState = {
    staff: seedStaff(),
    sessions: new Map(),
    halls: seedHalls(),
    tables: seedTables(),
    menu: { categories: structuredClone(categories), items: seedMenuItems() },
    checks: new Map(),
    closedChecks: [],
    voids: [],
    shifts: [],
    guests: seedGuests(ago),
    loyaltyGuests: seedLoyaltyGuests(),
    loyalty: {
      connected: true,
      reachable: true,
      syncStale: false,
      rules: true,
      port: LOYALTY_PORT,
    },
    online: seedOnlineOrders(ago),
    aggregators: seedAggregators(),
    printJobs: [],
    printerFailing: false,
    syncOnline: true,
    healthOk: true,
    appearance: { pinLength: 4, pinImage: '/api/images/pin.svg' },
    seq: { id: 1000, check: 100, order: 5016, shift: 0, print: 230 },
  }
  seedHistory(state, ago, { shiftOpen: opts.shiftOpen ?? true })
  seedOpenChecks(state, ago)
  return state
}
