import type { PrintOutcome } from 'tormo-contract'
import { translate } from '../i18n/translate'
import { refreshStatus } from '../live/live'
import { showToast } from '../state/appState'

/**
 * Tells the cashier what the server says became of the bill: printed, or kept in the queue
 * because the printer failed. The failed-print button is fetched at once, so the retry is
 * there while the cashier still reads the message, not at the next status poll.
 */
export function reportBillPrint(print: PrintOutcome | undefined): void {
  if (print?.status === 'FAILED') {
    showToast(translate('billPrintFailed'), true)
    void refreshStatus()
  } else if (print?.status === 'PRINTED') {
    showToast(translate('billPrinted'))
  } else {
    showToast(translate('billSent'))
  }
}
