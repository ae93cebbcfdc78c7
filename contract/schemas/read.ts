import { safeParse, type GenericSchema, type InferOutput } from 'valibot'

/** The value as the schema's record (unknown fields left out), or undefined when it does not fit. */
export function readRecord<S extends GenericSchema>(
  schema: S,
  value: unknown,
): InferOutput<S> | undefined {
  const result = safeParse(schema, value)
  return result.success ? result.output : undefined
}
