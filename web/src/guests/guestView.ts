// How guests and their past orders are shown. Guest amounts come in so'm, while the money
// formatter takes minor units like the rest of the API.
import type { GuestDetail, GuestOrder } from 'tormo-contract'
import { formatDayTime, formatMoney, formatPhone } from '../i18n/format'
import { hasTranslation, translate } from '../i18n/translate'

/** So'm to minor units, so that `formatMoney` shows whole so'm (650.5 → 651). */
export function somToMinor(som: unknown): number {
  const n = typeof som === 'number' ? som : Number(som)
  return Number.isFinite(n) ? Math.round(n * 100) : 0
}

export function formatSom(som: unknown): string {
  return formatMoney(somToMinor(som))
}

const HEX_COLOUR = /^#([0-9a-f]{3}|[0-9a-f]{6}|[0-9a-f]{8})$/i

/** A colour sent by the server is used only when it is a plain hex colour. */
export function tagColour(value: string | undefined, fallback: string): string {
  const v = (value ?? '').trim()
  return HEX_COLOUR.test(v) ? v : fallback
}

/** Text in the colour, on the same colour at 16 %. */
export function tagStyle(colour: string): Record<string, string> {
  return { color: colour, background: `color-mix(in srgb, ${colour} 16%, transparent)` }
}

/** The guest's type, else the name of where the guest signed up, else nothing. */
export function typeLabel(g: Pick<GuestDetail, 'type' | 'signupSource'>): string {
  if (g.type) return g.type
  if (!g.signupSource) return ''
  const key = `src_${g.signupSource}`
  return hasTranslation(key) ? translate(key) : g.signupSource
}

export function channelLabel(o: Pick<GuestOrder, 'origin' | 'channel'>): string {
  if (o.origin === 'POS') return translate('ch_POS')
  switch (o.channel) {
    case 'SITE_DELIVERY':
      return translate('delivery')
    case 'SITE_PICKUP':
      return translate('pickup')
    case 'AGGREGATOR':
      return translate('ch_AGGREGATOR')
    default:
      return translate('hallMode')
  }
}

/** "#number · DD.MM HH:MM · channel", each part left out when it is missing. */
export function orderMeta(o: GuestOrder): string {
  const number = typeof o.number === 'number' ? `#${o.number}` : ''
  return [number, formatDayTime(o.createdAt), channelLabel(o)].filter(Boolean).join(' · ')
}

/** Orders that did not go through; their totals are shown faint. */
export function orderFailed(o: Pick<GuestOrder, 'status'>): boolean {
  return o.status === 'CANCELLED' || o.status === 'FAILED'
}

/** A guest's name and formatted phone joined by " · ", the empty ones left out. */
export function nameAndPhone(name: string | undefined, phone: string | undefined): string {
  return [name ?? '', formatPhone(phone ?? '')].filter(Boolean).join(' · ')
}
