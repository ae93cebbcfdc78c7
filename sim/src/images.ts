// Pictures drawn by the stand-in itself: a plated dish per menu item (colours and garnish
// derived from the item's id, so each dish keeps its look) and the PIN screen's panel.

function hash(text: string): number {
  let h = 2166136261
  for (let i = 0; i < text.length; i++) {
    h ^= text.charCodeAt(i)
    h = Math.imul(h, 16777619)
  }
  return h >>> 0
}

/** A small deterministic generator, so a dish is drawn the same on every request. */
function sequence(seed: number): () => number {
  let x = seed || 1
  return () => {
    x ^= x << 13
    x ^= x >>> 17
    x ^= x << 5
    return (x >>> 0) / 4294967296
  }
}

const escapeXml = (s: string) => s.replace(/[<>&"']/g, (c) => `&#${c.charCodeAt(0)};`)

export function dishSvg(id: string, name: string): string {
  const next = sequence(hash(id))
  const hue = Math.floor(next() * 360)
  const food = (Math.floor(next() * 50) + 20) % 360
  const garnish: string[] = []
  const pieces = 7 + Math.floor(next() * 8)
  for (let i = 0; i < pieces; i++) {
    const angle = next() * Math.PI * 2
    const r = next() * 70
    const cx = (240 + Math.cos(angle) * r).toFixed(1)
    const cy = (150 + Math.sin(angle) * r * 0.8).toFixed(1)
    const size = (6 + next() * 14).toFixed(1)
    const tint =
      next() < 0.3
        ? `hsl(120 45% ${35 + Math.floor(next() * 20)}%)`
        : `hsl(${food} 70% ${40 + Math.floor(next() * 20)}%)`
    garnish.push(`<circle cx="${cx}" cy="${cy}" r="${size}" fill="${tint}"/>`)
  }
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 480 300" width="480" height="300" role="img" aria-label="${escapeXml(name)}">
<defs>
<linearGradient id="bg" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="hsl(${hue} 45% 30%)"/><stop offset="1" stop-color="hsl(${(hue + 40) % 360} 50% 16%)"/></linearGradient>
<radialGradient id="plate" cx="0.45" cy="0.4" r="0.7"><stop offset="0" stop-color="#fdfbf7"/><stop offset="1" stop-color="#d9d4c7"/></radialGradient>
<radialGradient id="dish" cx="0.5" cy="0.45" r="0.6"><stop offset="0" stop-color="hsl(${food} 80% 62%)"/><stop offset="1" stop-color="hsl(${food} 65% 38%)"/></radialGradient>
</defs>
<rect width="480" height="300" fill="url(#bg)"/>
<ellipse cx="240" cy="168" rx="170" ry="118" fill="#000" opacity="0.25"/>
<ellipse cx="240" cy="155" rx="165" ry="115" fill="url(#plate)"/>
<ellipse cx="240" cy="155" rx="120" ry="82" fill="none" stroke="hsl(${hue} 60% 45%)" stroke-width="3" stroke-dasharray="10 8" opacity="0.6"/>
<ellipse cx="240" cy="152" rx="100" ry="68" fill="url(#dish)"/>
${garnish.join('\n')}
</svg>`
}

export function pinPanelSvg(): string {
  const stars: string[] = []
  for (let row = 0; row < 7; row++) {
    for (let col = 0; col < 5; col++) {
      const x = 60 + col * 120 + (row % 2) * 60
      const y = 60 + row * 120
      stars.push(
        `<g transform="translate(${x} ${y})"><rect x="-34" y="-34" width="68" height="68" fill="none" stroke="#e7c873" stroke-width="3"/><rect x="-34" y="-34" width="68" height="68" fill="none" stroke="#e7c873" stroke-width="3" transform="rotate(45)"/><circle r="12" fill="#1f7a8c"/></g>`,
      )
    }
  }
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 600 840" width="600" height="840" preserveAspectRatio="xMidYMid slice">
<defs><linearGradient id="bg" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#0b3c5d"/><stop offset="1" stop-color="#082032"/></linearGradient></defs>
<rect width="600" height="840" fill="url(#bg)"/>
<g opacity="0.55">${stars.join('')}</g>
</svg>`
}
