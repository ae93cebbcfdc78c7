// The POS server answers a signed-in cashier in the cashier's own language. Refusals are
// written in Uzbek where they arise; this table gives the Russian of each, patterns with
// their variable parts kept (names, numbers, amounts). A message without a row stays Uzbek.
type Row = [RegExp, (...parts: string[]) => string]

/** What a manager must confirm, as `confirmByManager` names it. */
const operations: Row[] = [
  [/^Chek #(\S+) ni qaytarish$/, (n) => `Возврат чека #${n}`],
  [/^Stollarni birlashtirish$/, () => 'Объединение столов'],
  [/^Pozitsiyalarni ko'chirish$/, () => 'Перенос позиций'],
  [/^(\d+) % dan katta chegirma$/, (n) => `Скидка больше ${n} %`],
  [/^«(.*)» ni bekor qilish$/, (name) => `Отмена «${name}»`],
  [/^Velmora ulanishini almashtirish$/, () => 'Смена подключения Velmora'],
  [/^Balansdan yechish$/, () => 'Списание с баланса'],
]

const permissions: Record<string, string> = {
  'smenani boshqarish': 'управление сменой',
  "to'lov qabul qilish": 'приём оплаты',
  'tashqi buyurtmalar': 'внешние заказы',
  'hisob chiqarish': 'печать счёта',
}

const messages: Row[] = [
  [
    /^(.*): menejer tasdig'i kerak$/,
    (what) => `${translateWith(operations, what)}: нужно подтверждение менеджера`,
  ],
  [/^Menejer PIN kodi noto'g'ri$/, () => 'Неверный PIN-код менеджера'],
  [
    /^To'lov yetarli emas: yana (.*) so'm kerak$/,
    (sum) => `Оплаты недостаточно: нужно ещё ${sum} сум`,
  ],
  [
    /^Karta va onlayn to'lov chek summasidan oshmasligi kerak: qaytim faqat naqddan$/,
    () => 'Оплата картой и онлайн не может превышать сумму чека: сдача только наличными',
  ],
  [/^Bu stolda ochiq chek yo'q$/, () => 'На этом столе нет открытого чека'],
  [
    /^Smena ochilmagan\. To'lov qabul qilish uchun smenani oching$/,
    () => 'Смена не открыта. Откройте смену, чтобы принимать оплату',
  ],
  [/^Smena allaqachon ochiq$/, () => 'Смена уже открыта'],
  [/^Smena #(\S+) allaqachon yopilgan(.*)$/, (n, by) => `Смена #${n} уже закрыта${by}`],
  [/^Bu chek allaqachon qaytarilgan$/, () => 'Этот чек уже возвращён'],
  [/^Qaytarish sababini yozing$/, () => 'Укажите причину возврата'],
  [/^Avval taomlarni oshxonaga yuboring$/, () => 'Сначала отправьте блюда на кухню'],
  [
    /^Chek o'zgardi: bonusni qayta qo'llang yoki olib tashlang$/,
    () => 'Чек изменился: примените бонус заново или уберите его',
  ],
  [/^Bu pozitsiya allaqachon bekor qilingan$/, () => 'Эта позиция уже отменена'],
  [
    /^Yuborilmagan pozitsiyani o'chiring, bekor qilish shart emas$/,
    () => 'Неотправленную позицию удалите, отменять не нужно',
  ],
  [/^Bekor qilish sababini ko'rsating$/, () => 'Укажите причину отмены'],
  [
    /^Sizda bu amal uchun ruxsat yo'q \((.*)\)$/,
    (perm) => `У вас нет права на это действие (${permissions[perm] ?? perm})`,
  ],
  [/^Bu hujjat allaqachon chop etilgan$/, () => 'Этот документ уже напечатан'],
  [/^Printer hali ham javob bermayapti$/, () => 'Принтер всё ещё не отвечает'],
  [/^(.*)-stol band$/, (name) => `Стол ${name} занят`],
  [/^(.*)-stolda ochiq chek yo'q$/, (name) => `На столе ${name} нет открытого чека`],
  [/^Boshqa stolni tanlang$/, () => 'Выберите другой стол'],
  [/^Oshxonaga yuboriladigan taom yo'q$/, () => 'Нечего отправлять на кухню'],
  [
    /^Oshxonaga yuborilgan taomni o'chirib bo'lmaydi, bekor qiling$/,
    () => 'Отправленное на кухню блюдо нельзя удалить, отмените его',
  ],
  [/^«(.*)» stop-listda$/, (name) => `«${name}» в стоп-листе`],
  [/^«(.*)» hozir mavjud emas$/, (name) => `«${name}» сейчас недоступно`],
  [/^Velmora javob bermayapti$/, () => 'Velmora не отвечает'],
  [/^Velmora ulanmagan$/, () => 'Velmora не подключена'],
  [/^Balansdan ko'p$/, () => 'Больше баланса'],
  [/^Yechiladigan summa chek summasidan ko'p$/, () => 'Сумма списания больше суммы чека'],
  [/^Mehmon topilmadi$/, () => 'Гость не найден'],
  [/^Bu raqam bilan mehmon allaqachon bor$/, () => 'Гость с этим номером уже есть'],
  [/^Mehmon ismini yozing$/, () => 'Укажите имя гостя'],
  [/^Buyurtmada taom yo'q$/, () => 'В заказе нет блюд'],
  [/^Mijozning telefon raqami kerak$/, () => 'Нужен телефон клиента'],
  [/^Yetkazish manzili kerak$/, () => 'Нужен адрес доставки'],
  [/^Sessiya tugagan\. PIN kodni qayta kiriting$/, () => 'Сеанс завершён. Введите PIN-код снова'],
  [/^Ichki xato$/, () => 'Внутренняя ошибка'],
]

function translateWith(rows: Row[], text: string): string {
  for (const [pattern, russian] of rows) {
    const match = pattern.exec(text)
    if (match) return russian(...match.slice(1))
  }
  return text
}

/** The message in the caller's language: Russian for "ru", else as written. */
export function inLanguage(message: string, lang: string | undefined): string {
  return lang === 'ru' ? translateWith(messages, message) : message
}
