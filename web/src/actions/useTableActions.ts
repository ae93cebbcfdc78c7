import { ref, type Ref } from 'vue'
import type { LinePortion, TableActionFields, TableActionKind, TableView } from 'tormo-contract'
import { api } from '../api/api'
import { withToast } from '../composables/reportFailure'
import { translate } from '../i18n/translate'
import { openTable } from '../state/appState'
import type { DirectAct } from './tableActions'

type WithManagerPin = (
  success: string,
  run: (managerPin: string) => Promise<unknown>,
  after?: () => void,
) => Promise<void>

/**
 * The table actions of the table screen: the dialogs that collect them and the calls that
 * follow. Every call may need a manager's PIN, which `withManagerPin` asks for on a 403.
 */
export function useTableActions(
  tableId: string,
  view: Ref<TableView | null>,
  loadTable: () => Promise<void>,
  withManagerPin: WithManagerPin,
) {
  const actionsOpen = ref(false)
  const pickKind = ref<'transfer' | 'split' | null>(null)
  const guestsOpen = ref(false)

  function send<K extends TableActionKind>(kind: K, body: TableActionFields[K], after: () => void) {
    const success = translate(kind === 'transfer' ? 'transferred' : 'done')
    void withManagerPin(success, (pin) => api.tableAction(tableId, kind, body, pin), after)
  }

  /** Move leaves for the floor, the table having gone elsewhere; the rest stay and reload. */
  function act(...[kind, body]: DirectAct): void {
    actionsOpen.value = false
    guestsOpen.value = false
    const after = kind === 'move' ? () => openTable() : () => void withToast(loadTable)
    if (kind === 'move' || kind === 'merge') send(kind, body, after)
    else if (kind === 'discount') send(kind, body, after)
    else send(kind, body, after)
  }

  function pick(kind: 'transfer' | 'split'): void {
    actionsOpen.value = false
    pickKind.value = kind
  }

  /** After a transfer the table may have nothing left; then the floor is where to be. */
  function transfer(target: string, parts: LinePortion[]): void {
    pickKind.value = null
    send('transfer', { tableId: target, items: parts }, () => {
      const loaded = () => loadTable().then(() => true)
      void withToast(loaded).then((ok) => {
        if (ok && !view.value?.check) openTable()
      })
    })
  }

  return { actionsOpen, pickKind, guestsOpen, act, pick, transfer }
}
