// The receipt printer. Jobs print at once while the printer works; while it is switched to
// failing (a test control) they stay in the queue as failed until a retry succeeds.
import type { PrintJob } from 'tormo-contract'
import { conflict, notFound, unavailable } from '../http/errors.ts'
import type { PrintJobRecord } from '../model.ts'
import type { Pos } from '../pos.ts'

export function queuePrint(pos: Pos, kind: string, title: string): PrintJobRecord {
  pos.state.seq.print += 1
  const failing = pos.state.printerFailing
  const job: PrintJobRecord = {
    id: `pj-${pos.state.seq.print}`,
    kind,
    title,
    createdAt: pos.now(),
    status: failing ? 'failed' : 'printed',
    ...(failing ? { error: 'Printer javob bermadi' } : {}),
  }
  pos.state.printJobs.push(job)
  return job
}

export function failedPrints(pos: Pos): PrintJob[] {
  return pos.state.printJobs
    .filter((j) => j.status === 'failed')
    .map(({ id, kind, title, createdAt, error }) => ({ id, kind, title, createdAt, error }))
}

export function retryPrint(pos: Pos, jobId: string): void {
  const job = pos.state.printJobs.find((j) => j.id === jobId)
  if (!job) throw notFound(`Chop etish vazifasi topilmadi: ${jobId}`)
  if (job.status === 'printed')
    throw conflict('Bu hujjat allaqachon chop etilgan', 'ALREADY_PRINTED')
  if (pos.state.printerFailing) {
    throw unavailable('Printer hali ham javob bermayapti', 'PRINTER_FAILED')
  }
  job.status = 'printed'
  delete job.error
}
