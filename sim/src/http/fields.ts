// Readers for JSON request bodies: each either gives a value of the expected type or refuses
// the request with a 400 that names the field, so that no handler ever sees a malformed value.
import { badRequest } from './errors.ts'

export type Body = Record<string, unknown>

export function asBody(value: unknown): Body {
  if (value === null || typeof value !== 'object' || Array.isArray(value)) {
    throw badRequest("So'rov tanasi JSON obyekt bo'lishi kerak")
  }
  return value as Body
}

export function text(body: Body, field: string, opts: { max?: number; optional?: boolean } = {}) {
  const value = body[field]
  if (value === undefined || value === null) {
    if (opts.optional) return ''
    throw badRequest(`"${field}" maydoni kerak`)
  }
  if (typeof value !== 'string') throw badRequest(`"${field}" matn bo'lishi kerak`)
  if (opts.max !== undefined && value.length > opts.max) {
    throw badRequest(`"${field}" ${opts.max} belgidan oshmasligi kerak`)
  }
  return value
}

export function integer(
  body: Body,
  field: string,
  opts: { min?: number; max?: number; optional?: boolean } = {},
) {
  const value = body[field]
  if (value === undefined || value === null) {
    if (opts.optional) return 0
    throw badRequest(`"${field}" maydoni kerak`)
  }
  if (typeof value !== 'number' || !Number.isSafeInteger(value)) {
    throw badRequest(`"${field}" butun son bo'lishi kerak`)
  }
  if (opts.min !== undefined && value < opts.min) {
    throw badRequest(`"${field}" ${opts.min} dan kam bo'lmasligi kerak`)
  }
  if (opts.max !== undefined && value > opts.max) {
    throw badRequest(`"${field}" ${opts.max} dan oshmasligi kerak`)
  }
  return value
}

export function list(body: Body, field: string, opts: { optional?: boolean } = {}): unknown[] {
  const value = body[field]
  if (value === undefined || value === null) {
    if (opts.optional) return []
    throw badRequest(`"${field}" ro'yxati kerak`)
  }
  if (!Array.isArray(value)) throw badRequest(`"${field}" ro'yxat bo'lishi kerak`)
  return value
}

export function oneOf<T extends string>(body: Body, field: string, allowed: readonly T[]): T {
  const value = text(body, field)
  if (!(allowed as readonly string[]).includes(value)) {
    throw badRequest(`"${field}" quyidagilardan biri bo'lishi kerak: ${allowed.join(', ')}`)
  }
  return value as T
}

export function flag(body: Body, field: string): boolean | undefined {
  const value = body[field]
  if (value === undefined || value === null) return undefined
  if (typeof value !== 'boolean') throw badRequest(`"${field}" true yoki false bo'lishi kerak`)
  return value
}
