import { describe, expect, test } from 'vitest'
import { voidLine } from '../rules/actions.ts'
import { pay } from '../rules/payment.ts'
import { tableView } from '../rules/checks.ts'
import { callerFor, demoPos, PINS, refusal } from '../rules/testing.ts'
import { startSim } from '../server.ts'
import { inLanguage } from './russian.ts'

describe('refusals in the cashier language', () => {
  // The refusals a cashier meets most, each made by the rule itself.
  const pos = demoPos()
  const cashier = callerFor(pos, PINS.cashier)
  const sentLine = tableView(pos, 'z2').items.find((l) => l.round > 0 && !l.voidedAt)!
  const voidWith = (managerPin: string) => () =>
    voidLine(pos, cashier, sentLine.id, { reason: 'x', managerPin })
  test.each([
    [voidWith(''), `Отмена «${sentLine.name}»: нужно подтверждение менеджера`],
    [voidWith('1234'), 'Неверный PIN-код менеджера'],
    [
      () => pay(pos, cashier, 'z2', { payments: [{ method: 'CASH', amount: 1 }] }),
      /^Оплаты недостаточно: нужно ещё [\d ]+ сум$/,
    ],
    [
      () => pay(pos, cashier, 'z1', { payments: [{ method: 'CASH', amount: 1 }] }),
      'На этом столе нет открытого чека',
    ],
  ])('%#: Russian for a Russian cashier, Uzbek as written otherwise', (run, russian) => {
    const uzbek = refusal(run)!.message
    expect(inLanguage(uzbek, 'uz')).toBe(uzbek)
    expect(inLanguage(uzbek, 'ru')).toMatch(russian)
  })

  test('a message without a Russian row stays as written', () => {
    expect(inLanguage('Sinov xatosi 500', 'ru')).toBe('Sinov xatosi 500')
  })
})

test('the server answers a signed-in cashier in the language of the staff record', async () => {
  const sim = await startSim({ port: 0, logError: () => {} })
  try {
    const voidAs = async (pin: string) => {
      const session = await fetch(sim.url + '/api/session', {
        method: 'POST',
        body: JSON.stringify({ pin }),
      })
      const { token } = (await session.json()) as { token: string }
      const view = tableView(sim.pos, 'z2')
      const line = view.items.find((l) => l.round > 0 && !l.voidedAt)!
      const res = await fetch(`${sim.url}/api/items/${line.id}/void`, {
        method: 'POST',
        headers: { Authorization: `Bearer ${token}` },
        body: JSON.stringify({ reason: 'x', managerPin: '' }),
      })
      return { status: res.status, body: (await res.json()) as { message: string; code: string } }
    }
    const ru = await voidAs(PINS.cashierRu)
    expect(ru).toMatchObject({ status: 403, body: { code: 'MANAGER_PIN_REQUIRED' } })
    expect(ru.body.message).toMatch(/нужно подтверждение менеджера$/)
    expect((await voidAs(PINS.cashier)).body.message).toMatch(/menejer tasdig'i kerak$/)
  } finally {
    await sim.close()
  }
})
