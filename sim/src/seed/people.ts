// Demo guests of the restaurant and of the loyalty service (amounts: guests in so'm,
// loyalty balances in minor units).
import type { GuestRecord, LoyaltyGuestRecord } from '../model.ts'

export function seedGuests(ago: (minutes: number) => string): GuestRecord[] {
  const day = 24 * 60
  return [
    {
      id: 'g-aziz',
      name: 'Aziz Rahimov',
      phone: '998901234567',
      cashbackBalance: 48_250.5,
      tier: 'Oltin',
      tierColor: '#d4a017',
      type: 'Doimiy mijoz',
      typeColor: '#0ea5e9',
      signupSource: 'SITE',
      orders: 27,
      lastAddress: 'Chilonzor 9-kvartal, 14-uy, 37-xonadon',
      lastAddressNote: '3-podyezd, 4-qavat',
      lastOrders: [
        {
          number: 1893,
          createdAt: ago(3 * day),
          origin: 'POS',
          channel: 'HALL',
          items: "To'y oshi ×2, Achchiq-chuchuk, Ko'k choy (choynak)",
          status: 'CLOSED',
          total: 131_000,
        },
        {
          number: 412,
          createdAt: ago(9 * day),
          origin: 'SITE',
          channel: 'SITE_DELIVERY',
          items: 'Manti (5 dona) ×2, Kompot (1 l)',
          status: 'DELIVERED',
          total: 105_000,
        },
        {
          number: 377,
          createdAt: ago(16 * day),
          origin: 'SITE',
          channel: 'SITE_PICKUP',
          items: 'Kabob assorti',
          status: 'CANCELLED',
          total: 95_000,
        },
      ],
    },
    {
      id: 'g-malika',
      name: 'Malika Yusupova',
      phone: '998935551122',
      cashbackBalance: 12_400,
      tier: 'Kumush',
      tierColor: '#94a3b8',
      signupSource: 'TG_AI',
      orders: 6,
      lastOrders: [
        {
          number: 1931,
          createdAt: ago(2 * day),
          origin: 'TG',
          channel: 'AGGREGATOR',
          items: "Lag'mon, Somsa ×2",
          status: 'DELIVERED',
          total: 62_000,
        },
      ],
    },
    {
      id: 'g-sardor',
      name: 'Sardor Aliyev',
      phone: '998977007007',
      cashbackBalance: 650.5,
      tier: 'Platina',
      tierColor: '#7c3aed',
      type: 'Korporativ',
      typeColor: 'binafsha',
      orders: 54,
      lastOrders: [],
    },
    {
      id: 'g-nomsiz',
      name: '',
      phone: '998880000111',
      cashbackBalance: 0,
      signupSource: 'QR',
      orders: 1,
      lastOrders: [
        {
          createdAt: ago(day + 90),
          origin: 'QR',
          channel: 'HALL',
          items: 'Kapuchino, Medovik',
          status: 'FAILED',
          total: 52_000,
        },
      ],
    },
    {
      id: 'g-ol',
      name: 'Ольга Петрова',
      phone: '998951234567',
      cashbackBalance: 3_100,
      signupSource: 'MARKETPLACE',
      orders: 2,
      lastOrders: [],
    },
  ]
}

export function seedLoyaltyGuests(): LoyaltyGuestRecord[] {
  return [
    {
      id: 'vlm-1001',
      phone: '998901234567',
      firstName: 'Aziz',
      lastName: 'Rahimov',
      discountPct: 5,
      available: { Keshbek: 4_825_050, "Sovg'a": 0 },
    },
    {
      id: 'vlm-1002',
      phone: '998935551122',
      firstName: 'Malika',
      lastName: 'Yusupova',
      discountPct: 3,
      available: { Keshbek: 1_240_000, Bonus: 500_000 },
      giftMissing: { name: "Tug'ilgan kun torti" },
    },
    {
      id: 'vlm-1003',
      phone: '998977007007',
      firstName: 'Sardor',
      lastName: '',
      discountPct: 10,
      available: { Keshbek: 0 },
    },
  ]
}
