// Picture sources this page has loaded once: the browser holds them, so a card that comes to show
// one again draws it at once instead of a loading shimmer. A menu's pictures are a few thousand
// addresses at most, so the set is never trimmed.
const loaded = new Set<string>()

export function wasLoaded(src: string): boolean {
  return loaded.has(src)
}

export function rememberLoaded(src: string): void {
  loaded.add(src)
}
