// Browser storage can be switched off or full (private windows, kiosk policies); the station
// must keep working without it, so every access is guarded and failures stay silent.

function local(): Storage | null {
  try {
    return window.localStorage
  } catch {
    return null
  }
}

function session(): Storage | null {
  try {
    return window.sessionStorage
  } catch {
    return null
  }
}

function read(store: Storage | null, key: string): string | null {
  try {
    return store ? store.getItem(key) : null
  } catch {
    return null
  }
}

function write(store: Storage | null, key: string, value: string | null | undefined): void {
  try {
    if (!store) return
    if (value === null || value === undefined) store.removeItem(key)
    else store.setItem(key, value)
  } catch {
    // Quota or policy: the value simply is not kept.
  }
}

export function readLocal(key: string, fallback: string): string {
  return read(local(), key) ?? fallback
}

export function writeLocal(key: string, value: string | null | undefined): void {
  write(local(), key, value)
}

export function readSession(key: string): string | null {
  return read(session(), key)
}

export function writeSession(key: string, value: string | null | undefined): void {
  write(session(), key, value)
}
