// The demo menu of an Uzbek restaurant. Prices are in minor units (so'm × 100).
import type { MenuCategory, MenuItem, ModifierGroup } from 'tormo-contract'

const som = (n: number) => n * 100

/** Items with a generated picture; the others show their initial letter on the station. */
const pictured = new Set([
  'osh-toy',
  'osh-samarqand',
  'lagmon',
  'manti',
  'chuchvara',
  'dimlama',
  'shashlik-qoy',
  'lula-kabob',
  'tovuq-kabob',
  'kabob-assorti',
  'achchiq-chuchuk',
  'toshkent-salati',
  'sezar',
  'mastava',
  'shurva',
  'tandir-non',
  'patir',
  'tandir-somsa',
  'chak-chak',
  'pahlava',
  'muzqaymoq',
  'kok-choy',
  'kapuchino',
  'limonad',
])

/** An item whose picture address is dead, as happens when a picture is removed upstream. */
const brokenPicture = 'qozon-kabob'

export function menuImageUrl(id: string): string {
  return `/api/images/menu/${encodeURIComponent(id)}.svg`
}

export const categories: MenuCategory[] = [
  { id: 'milliy', name: 'Milliy taomlar', sort: 10 },
  { id: 'kabob', name: 'Kaboblar', sort: 20 },
  { id: 'salat', name: 'Salatlar', sort: 30 },
  { id: 'shorva', name: "Sho'rvalar", sort: 40 },
  { id: 'xamir', name: 'Non va xamir taomlar', sort: 50 },
  { id: 'shirin', name: 'Shirinliklar', sort: 60 },
  { id: 'issiq', name: 'Issiq ichimliklar', sort: 70 },
  { id: 'sovuq', name: 'Sovuq ichimliklar', sort: 80 },
  { id: 'mavsumiy', name: 'Mavsumiy', sort: 90 },
]

const oshPortion: ModifierGroup = {
  id: 'osh-porsiya',
  name: 'Porsiya',
  required: true,
  max: 1,
  options: [
    { id: 'osh-porsiya-oddiy', name: 'Oddiy' },
    { id: 'osh-porsiya-katta', name: 'Katta', price: som(15_000) },
  ],
}

const oshExtras: ModifierGroup = {
  id: 'osh-qoshimcha',
  name: "Qo'shimcha",
  max: 3,
  options: [
    { id: 'osh-qazi', name: 'Qazi', price: som(18_000), stopped: true },
    { id: 'osh-bedana', name: 'Bedana tuxum', price: som(6_000) },
    { id: 'osh-gosht', name: "Qo'shimcha go'sht", price: som(20_000) },
    { id: 'osh-mayiz', name: 'Mayiz', price: som(4_000) },
    { id: 'osh-nohat', name: "No'xat", price: som(3_000) },
  ],
}

const spiciness: ModifierGroup = {
  id: 'achchiqlik',
  name: 'Achchiqlik',
  max: 1,
  options: [
    { id: 'achchiq-emas', name: 'Achchiq emas' },
    { id: 'achchiq-orta', name: "O'rtacha" },
    { id: 'achchiq-kuchli', name: 'Achchiq' },
  ],
}

const garnish: ModifierGroup = {
  id: 'garnir',
  name: 'Garnir',
  required: true,
  max: 1,
  options: [
    { id: 'garnir-piyoz', name: "Piyoz va ko'kat" },
    { id: 'garnir-guruch', name: 'Guruch', price: som(8_000) },
    { id: 'garnir-fri', name: 'Kartoshka fri', price: som(10_000) },
    { id: 'garnir-grill', name: 'Grill sabzavotlar', price: som(12_000), stopped: true },
  ],
}

const assortiChoice: ModifierGroup = {
  id: 'assorti-tur',
  name: 'Kabob turlari',
  required: true,
  min: 2,
  max: 4,
  options: [
    { id: 'assorti-qoy', name: "Qo'y go'shti" },
    { id: 'assorti-mol', name: "Mol go'shti" },
    { id: 'assorti-tovuq', name: 'Tovuq' },
    { id: 'assorti-jigar', name: 'Jigar' },
    { id: 'assorti-lula', name: 'Lula', price: som(5_000) },
    { id: 'assorti-baliq', name: 'Baliq', price: som(12_000), stopped: true },
  ],
}

const saladProtein: ModifierGroup = {
  id: 'sezar-oqsil',
  name: 'Oqsil',
  required: true,
  max: 1,
  options: [
    { id: 'sezar-tovuq', name: 'Tovuq' },
    { id: 'sezar-krevetka', name: 'Krevetka', price: som(15_000) },
  ],
}

const mantiSauce: ModifierGroup = {
  id: 'manti-sous',
  name: 'Sous',
  max: 2,
  options: [
    { id: 'manti-qaymoq', name: 'Qaymoq', price: som(5_000) },
    { id: 'manti-suzma', name: 'Suzma', price: som(5_000) },
    { id: 'manti-achchiq', name: 'Achchiq sous' },
  ],
}

const teaExtras: ModifierGroup = {
  id: 'choy-qoshimcha',
  name: "Qo'shimcha",
  options: [
    { id: 'choy-limon', name: 'Limon', price: som(3_000) },
    { id: 'choy-asal', name: 'Asal', price: som(5_000) },
    { id: 'choy-navvot', name: 'Navvot', price: som(3_000) },
    { id: 'choy-jambil', name: 'Jambil' },
    { id: 'choy-zanjabil', name: 'Zanjabil', price: som(4_000) },
  ],
}

const coffeeSize: ModifierGroup = {
  id: 'kofe-hajm',
  name: 'Hajmi',
  required: true,
  max: 1,
  options: [
    { id: 'kofe-250', name: '250 ml' },
    { id: 'kofe-350', name: '350 ml', price: som(5_000) },
  ],
}

const coffeeMilk: ModifierGroup = {
  id: 'kofe-sut',
  name: 'Sut',
  max: 1,
  options: [
    { id: 'sut-oddiy', name: 'Oddiy sut' },
    { id: 'sut-bodom', name: 'Bodom suti', price: som(6_000) },
    { id: 'sut-kokos', name: 'Kokos suti', price: som(6_000), stopped: true },
  ],
}

const coffeeSyrup: ModifierGroup = {
  id: 'kofe-sirop',
  name: 'Sirop',
  max: 2,
  options: [
    { id: 'sirop-karamel', name: 'Karamel', price: som(4_000) },
    { id: 'sirop-vanil', name: 'Vanil', price: som(4_000) },
    { id: 'sirop-yongoq', name: "Yong'oq", price: som(4_000) },
  ],
}

const iceCreamScoops: ModifierGroup = {
  id: 'muzqaymoq-shar',
  name: 'Sharchalar',
  required: true,
  min: 1,
  max: 3,
  options: [
    { id: 'shar-vanil', name: 'Vanil' },
    { id: 'shar-shokolad', name: 'Shokolad' },
    { id: 'shar-qulupnay', name: 'Qulupnay' },
    { id: 'shar-pista', name: 'Pista', price: som(4_000), stopped: true },
  ],
}

const lemonadeTaste: ModifierGroup = {
  id: 'limonad-tam',
  name: "Ta'mi",
  required: true,
  max: 1,
  options: [
    { id: 'limonad-klassik', name: 'Klassik' },
    { id: 'limonad-tarxun', name: 'Tarxun' },
    { id: 'limonad-mango', name: 'Mango', price: som(3_000) },
  ],
}

type Row = [id: string, name: string, price: number, extra?: Partial<MenuItem>]

const rows: Record<string, Row[]> = {
  milliy: [
    ['osh-toy', "To'y oshi", 45_000, { groups: [oshPortion, oshExtras] }],
    ['osh-samarqand', 'Samarqand oshi', 48_000, { groups: [oshPortion, oshExtras] }],
    ['osh-choyxona', 'Choyxona palov', 42_000, { groups: [oshPortion] }],
    ['lagmon', "Lag'mon", 38_000, { groups: [spiciness] }],
    ['lagmon-qovurma', "Qovurma lag'mon", 40_000, { groups: [spiciness] }],
    ['manti', 'Manti (5 dona)', 35_000, { groups: [mantiSauce] }],
    ['chuchvara', 'Chuchvara', 32_000, { groups: [mantiSauce] }],
    ['dimlama', 'Dimlama', 44_000],
    ['qozon-kabob', 'Qozon kabob', 55_000],
    ['norin', 'Norin', 39_000, { stopped: true }],
    ['hasip', 'Hasip', 36_000, { available: false }],
    ['tuxum-barak', 'Tuxum barak', 30_000, { groups: [mantiSauce] }],
  ],
  kabob: [
    ['shashlik-qoy', "Qo'y go'shti kabob", 28_000, { groups: [garnish] }],
    ['shashlik-mol', "Mol go'shti kabob", 26_000, { groups: [garnish] }],
    ['lula-kabob', 'Lula kabob', 24_000, { groups: [garnish] }],
    ['tovuq-kabob', 'Tovuq kabob', 22_000, { groups: [garnish] }],
    ['jigar-kabob', 'Jigar kabob', 20_000],
    ['baliq-kabob', 'Baliq kabob', 38_000, { stopped: true }],
    ['kabob-assorti', 'Kabob assorti', 95_000, { groups: [assortiChoice, garnish] }],
  ],
  salat: [
    ['achchiq-chuchuk', 'Achchiq-chuchuk', 18_000],
    ['toshkent-salati', 'Toshkent salati', 32_000],
    ['olivye', 'Olivye', 28_000],
    ['yunon-salati', 'Yunon salati', 34_000],
    ['sezar', 'Sezar', 42_000, { groups: [saladProtein] }],
    ['suzma-salat', "Suzma ko'katli salat", 22_000],
    ['karam-salati', 'Karam salati', 16_000],
  ],
  shorva: [
    ['mastava', 'Mastava', 30_000],
    ['shurva', "Qo'y sho'rva", 36_000],
    ['moshxorda', "Moshxo'rda", 28_000],
    ['chuchvara-shorva', "Chuchvara sho'rva", 30_000],
    ['ugra-osh', 'Ugra osh', 29_000, { groups: [spiciness] }],
  ],
  xamir: [
    ['tandir-non', 'Tandir non', 5_000],
    ['patir', 'Patir non', 9_000],
    ['tandir-somsa', "Tandir somsa (go'shtli)", 12_000],
    ['qovoq-somsa', 'Qovoqli somsa', 10_000],
    ['kok-somsa', "Ko'k somsa", 10_000],
    ['gumma', 'Gumma', 6_000],
    ['cheburek', "Cho'burek", 11_000],
  ],
  shirin: [
    ['chak-chak', 'Chak-chak', 22_000],
    ['pahlava', 'Pahlava', 25_000],
    ['halva', 'Halva', 18_000],
    ['nishalda', 'Nishalda', 15_000],
    ['medovik', 'Medovik', 28_000],
    ['napoleon', 'Napoleon', 28_000],
    ['muzqaymoq', 'Muzqaymoq', 20_000, { groups: [iceCreamScoops] }],
  ],
  issiq: [
    ['kok-choy', "Ko'k choy (choynak)", 8_000, { groups: [teaExtras] }],
    ['qora-choy', 'Qora choy (choynak)', 8_000, { groups: [teaExtras] }],
    ['limon-choy', 'Limonli choy', 12_000],
    ['amerikano', 'Amerikano', 18_000, { groups: [coffeeSize] }],
    ['kapuchino', 'Kapuchino', 24_000, { groups: [coffeeSize, coffeeMilk, coffeeSyrup] }],
    ['latte', 'Latte', 26_000, { groups: [coffeeSize, coffeeMilk, coffeeSyrup] }],
  ],
  sovuq: [
    ['kompot', 'Kompot (1 l)', 20_000],
    ['ayron', 'Ayron', 12_000],
    ['limonad', 'Uy limonadi (1 l)', 35_000, { groups: [lemonadeTaste] }],
    ['kola', 'Kola (0,5 l)', 12_000],
    ['mineral-suv', 'Mineral suv (0,5 l)', 7_000],
    ['apelsin-sharbati', 'Apelsin sharbati', 25_000],
    ['tarxun', 'Tarxun ichimligi', 14_000],
  ],
  mavsumiy: [['sumalak', 'Sumalak', 25_000, { available: false }]],
}

export function seedMenuItems(): MenuItem[] {
  const items: MenuItem[] = []
  for (const [categoryId, list] of Object.entries(rows)) {
    list.forEach(([id, name, price, extra], index) => {
      const image = pictured.has(id)
        ? menuImageUrl(id)
        : id === brokenPicture
          ? '/api/images/menu/olib-tashlangan.svg'
          : ''
      items.push({
        id,
        name,
        categoryId,
        price: som(price),
        image,
        sort: (index + 1) * 10,
        ...extra,
      })
    })
  }
  return items
}
