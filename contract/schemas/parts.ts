// The pieces every record is made of. An answer is taken only when each field is what the
// record says it is: a till that shows or sums a value the server did not send (a text, null,
// a number too large to be exact) shows the cashier a wrong amount, or none at all.
import * as v from 'valibot'

/** Money in minor units: a whole number that adds up exactly, and never below zero. */
export const money = v.pipe(v.number(), v.safeInteger(), v.minValue(0))

/** A sum that may fall below zero, such as a shift's cash after refunds. */
export const signedMoney = v.pipe(v.number(), v.safeInteger())

/** Portions, rounds, guests and the like: a whole number, never below zero. */
export const count = v.pipe(v.number(), v.safeInteger(), v.minValue(0))

/** A percentage or a sort key: any finite number. */
export const figure = v.pipe(v.number(), v.finite())

/** An identifier the station passes back to the server: a text with something in it. */
export const id = v.pipe(v.string(), v.nonEmpty())

/** An amount in so'm as the guest endpoints report it: it may carry tiyins, never below zero. */
export const soms = v.pipe(v.number(), v.finite(), v.minValue(0))
