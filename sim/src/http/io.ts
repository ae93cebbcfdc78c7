// Reading JSON requests and writing JSON answers.
import type { IncomingMessage, ServerResponse } from 'node:http'
import { inLanguage } from '../i18n/russian.ts'
import { HttpError, badRequest } from './errors.ts'

const BODY_LIMIT = 1 << 20

/** The parsed JSON body; an empty body is an empty object. */
export async function readJson(req: IncomingMessage): Promise<unknown> {
  const chunks: Buffer[] = []
  let size = 0
  for await (const chunk of req as AsyncIterable<Buffer>) {
    size += chunk.length
    if (size > BODY_LIMIT) throw new HttpError(413, "So'rov juda katta", 'TOO_LARGE')
    chunks.push(chunk)
  }
  const text = Buffer.concat(chunks).toString('utf8').trim()
  if (text === '') return {}
  try {
    return JSON.parse(text) as unknown
  } catch {
    throw badRequest("So'rov tanasi to'g'ri JSON emas", 'BAD_JSON')
  }
}

export function sendJson(res: ServerResponse, status: number, value: unknown): void {
  const body = JSON.stringify(value ?? {})
  res.writeHead(status, {
    'Content-Type': 'application/json; charset=utf-8',
    'Content-Length': Buffer.byteLength(body),
    'Cache-Control': 'no-store',
  })
  res.end(body)
}

/** A refusal, its message in `lang`, the caller's language. */
export function sendError(res: ServerResponse, err: HttpError, lang?: string): void {
  const message = inLanguage(err.message, lang)
  sendJson(res, err.status, { message, ...(err.code ? { code: err.code } : {}) })
}
