// A refusal that becomes a non-2xx answer with a JSON `message` (and `code`) for the cashier.
export class HttpError extends Error {
  constructor(
    readonly status: number,
    message: string,
    readonly code?: string,
  ) {
    super(message)
  }
}

export const badRequest = (message: string, code = 'BAD_REQUEST') =>
  new HttpError(400, message, code)
export const unauthorized = (message: string) => new HttpError(401, message, 'UNAUTHORIZED')
export const forbidden = (message: string, code = 'FORBIDDEN') => new HttpError(403, message, code)
export const notFound = (message: string) => new HttpError(404, message, 'NOT_FOUND')
export const conflict = (message: string, code = 'CONFLICT') => new HttpError(409, message, code)
export const unavailable = (message: string, code = 'UNAVAILABLE') =>
  new HttpError(503, message, code)
