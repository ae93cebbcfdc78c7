// Demo halls and tables.
import type { HallRecord, TableRecord } from '../model.ts'

export function seedHalls(): HallRecord[] {
  return [
    { id: 'asosiy', name: 'Asosiy zal', servicePct: 10 },
    { id: 'ayvon', name: 'Ayvon', servicePct: 10 },
    { id: 'vip', name: 'VIP xonalar', servicePct: 15 },
  ]
}

export function seedTables(): TableRecord[] {
  const tables: TableRecord[] = []
  const mainCaps = [4, 4, 2, 2, 6, 6, 4, 4, 8, 4, 2, 10]
  mainCaps.forEach((capacity, i) =>
    tables.push({
      id: `z${i + 1}`,
      name: String(i + 1),
      hallId: 'asosiy',
      capacity,
      hasCloud: i + 1 === 7,
    }),
  )
  const terraceCaps = [4, 4, 6, 6, 4, 8, 2, 2, 12, 4]
  terraceCaps.forEach((capacity, i) =>
    tables.push({
      id: `a${i + 1}`,
      name: `A${i + 1}`,
      hallId: 'ayvon',
      capacity,
      hasCloud: i + 1 === 3,
    }),
  )
  const vipCaps = [8, 10, 12, 16, 20, 6]
  vipCaps.forEach((capacity, i) =>
    tables.push({ id: `v${i + 1}`, name: `V${i + 1}`, hallId: 'vip', capacity, hasCloud: false }),
  )
  return tables
}
