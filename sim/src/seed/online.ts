// Demo external orders and delivery aggregators.
import type { Aggregator, OnlineOrder } from 'tormo-contract'

export function seedAggregators(): Aggregator[] {
  return [
    { id: 'agg-tezkor', title: 'Tezkor Yetkazish' },
    { id: 'agg-olibkel', title: 'OlibKel' },
    { id: 'agg-dasturxon', title: 'Dasturxon Go' },
  ]
}

export function seedOnlineOrders(ago: (minutes: number) => string): OnlineOrder[] {
  const som = (n: number) => n * 100
  return [
    {
      id: 'o-5012',
      number: 5012,
      mode: 'DELIVERY',
      createdAt: ago(6),
      customerName: 'Aziz Rahimov',
      customerPhone: '998901234567',
      address: 'Yunusobod 11-mavze, 24-uy, 56-xonadon (3-podyezd, 5-qavat)',
      platform: 'Sayt',
      items: [
        { qty: 2, name: "To'y oshi" },
        { qty: 1, name: 'Achchiq-chuchuk' },
        { qty: 4, name: 'Tandir non' },
      ],
      comment: "Qo'ng'iroq qilmang, domofon ishlaydi",
      paid: true,
      total: som(143_000),
    },
    {
      id: 'o-5013',
      number: 5013,
      mode: 'PICKUP',
      createdAt: ago(14),
      customerName: 'Malika Yusupova',
      customerPhone: '998935551122',
      channel: 'Telegram',
      items: [
        { qty: 1, name: 'Kapuchino' },
        { qty: 2, name: 'Medovik' },
      ],
      paid: false,
      total: som(80_000),
    },
    {
      id: 'o-5014',
      number: 5014,
      mode: 'DELIVERY',
      createdAt: ago(21),
      customerPhone: '998977007007',
      address: 'Chilonzor 9-kvartal, 3-uy',
      platform: 'Tezkor Yetkazish',
      items: [
        { qty: 1, name: 'Kabob assorti' },
        { qty: 2, name: "Qo'y go'shti kabob" },
        { qty: 1, name: 'Toshkent salati' },
        { qty: 2, name: 'Patir non' },
        { qty: 1, name: 'Kompot (1 l)' },
        { qty: 1, name: 'Chak-chak' },
        { qty: 2, name: 'Kola (0,5 l)' },
        { qty: 1, name: 'Olivye' },
      ],
      paid: true,
      total: som(312_000),
    },
    {
      id: 'o-5015',
      number: 5015,
      mode: 'pickup',
      createdAt: ago(33),
      customerName: 'Ольга Петрова',
      source: 'iOS ilova',
      items: [{ qty: 3, name: "Tandir somsa (go'shtli)" }],
      paid: false,
      total: som(36_000),
    },
    {
      id: 'o-5016',
      mode: 'DELIVERY',
      createdAt: ago(41),
      customerName: 'Bekzod',
      customerPhone: '998946667788',
      address: "Mirzo Ulug'bek tumani, Buyuk Ipak Yo'li 15",
      platform: 'OlibKel',
      items: [
        { qty: 2, name: "Lag'mon" },
        { qty: 2, name: 'Ayron' },
      ],
      comment: "Achchiq bo'lmasin",
      paid: true,
      total: som(100_000),
    },
  ]
}
