// Demo staff. The PINs are listed in the README; the manager's PIN confirms protected operations.
import type { StaffMember } from '../model.ts'

const ALL = ['shift.manage', 'pay.accept', 'orders.external', 'bill.print']

export function seedStaff(): StaffMember[] {
  return [
    {
      staffId: 'st-kassir',
      name: 'Dilnoza Karimova',
      pin: '1111',
      role: 'cashier',
      lang: 'uz',
      perms: [...ALL],
    },
    {
      staffId: 'st-ofitsiant',
      name: 'Jasur Toshmatov',
      pin: '2222',
      role: 'waiter',
      lang: 'uz',
      perms: ['bill.print'],
    },
    {
      staffId: 'st-kassir-ru',
      name: 'Olga Kim',
      pin: '3333',
      role: 'cashier',
      lang: 'ru',
      perms: [...ALL],
    },
    {
      staffId: 'st-menejer',
      name: 'Bahodir Umarov',
      pin: '9999',
      role: 'manager',
      lang: 'uz',
      perms: [...ALL],
    },
  ]
}
