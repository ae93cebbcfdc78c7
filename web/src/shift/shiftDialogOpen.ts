// Whether the shift dialog is open. One flag for the whole app, so that the header's cashier
// button and any other screen (the payment dialog when no shift is open) open the same dialog,
// which the header shows and after which it reloads its shift line.
import { readonly, ref } from 'vue'
import { hasPerm } from '../state/appState'

const open = ref(false)

export const shiftDialogOpen = readonly(open)

/** Opens the shift dialog; only a cashier allowed to manage the shift can. */
export function openShiftDialog(): void {
  if (hasPerm('shift.manage')) open.value = true
}

export function closeShiftDialog(): void {
  open.value = false
}
