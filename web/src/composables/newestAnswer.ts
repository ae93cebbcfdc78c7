/**
 * Orders the answers for one record that a screen loads from several places at once (a live
 * event, the timer, the cashier's own action): each load takes a ticket as it starts, and its
 * answer, or its failure, is taken only when no load started after it has been taken already.
 * So an older answer that lands last never puts an older record back on screen.
 */
export function newestAnswer(): () => () => boolean {
  let issued = 0
  let taken = 0
  return () => {
    const mine = ++issued
    return () => {
      if (mine < taken) return false
      taken = mine
      return true
    }
  }
}
