// Records the station reads around sign-in: the session, the PIN screen's look, health, status.
import * as v from 'valibot'
import { id } from './parts.ts'

/** Answer of POST /api/session. Other fields the server sends are dropped. */
export const SessionSchema = v.object({
  token: id,
  perms: v.array(v.string()),
  /** "uz" or "ru" takes effect while signed in; anything else is ignored. */
  lang: v.string(),
  name: v.string(),
  staffId: v.string(),
})

/** Answer of GET /api/appearance (served without a session). */
export const AppearanceSchema = v.object({
  /** 4 to 6 fixes the PIN length; anything else, or none, means free length. */
  pinLength: v.fallback(v.number(), 0),
  /** Picture beside the PIN pad; empty, absent or not a text for none. */
  pinImage: v.fallback(v.string(), ''),
})

/** Answer of GET /healthz (served without a session). */
export const HealthSchema = v.object({
  ok: v.boolean(),
  branch: v.optional(v.string()),
  version: v.optional(v.string()),
})

/** One print job of the server's queue; the station reads only `id`. */
export const PrintJobSchema = v.object({
  id,
  /** What was printed: "BILL", "X_REPORT", "Z_REPORT". */
  kind: v.optional(v.string()),
  /** Human-readable subject, e.g. the table or shift. */
  title: v.optional(v.string()),
  createdAt: v.optional(v.string()),
  error: v.optional(v.string()),
})

/** Answer of GET /api/status. A missing `sync` or `failedPrints` counts as no information. */
export const StationStatusSchema = v.object({
  sync: v.optional(v.object({ online: v.boolean() })),
  failedPrints: v.optional(v.array(PrintJobSchema)),
})
