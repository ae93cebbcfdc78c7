// Small helpers over the X11 command-line tools (xdotool, xwininfo, xprop, ImageMagick import).
import { execFileSync } from 'node:child_process'

export interface Geometry {
  x: number
  y: number
  width: number
  height: number
}

function run(program: string, args: string[]): string {
  return execFileSync(program, args, { encoding: 'utf8' })
}

function geometryOf(info: string): Geometry {
  const field = (name: string) => {
    const match = new RegExp(`${name}:\\s+(-?\\d+)`).exec(info)
    if (!match) throw new Error(`xwininfo printed no ${name}`)
    return Number(match[1])
  }
  return {
    x: field('Absolute upper-left X'),
    y: field('Absolute upper-left Y'),
    width: field('Width'),
    height: field('Height'),
  }
}

export const screenGeometry = (): Geometry => geometryOf(run('xwininfo', ['-root']))
export const windowGeometry = (id: string): Geometry => geometryOf(run('xwininfo', ['-id', id]))
export const windowProperty = (id: string, name: string): string => run('xprop', ['-id', id, name])

// Visible top-level windows of process `pid` titled exactly `title`.
export function windowsTitled(title: string, pid: number): string[] {
  try {
    return run('xdotool', ['search', '--onlyvisible', '--pid', String(pid), '--name', `^${title}$`])
      .split(/\s+/)
      .filter(Boolean)
  } catch {
    return [] // xdotool exits 1 when nothing matches
  }
}

// Pop-up windows on screen (menus, tooltips): visible, override-redirect and bigger than GTK's
// 1-10 pixel helper windows.
export function popupsOnScreen(): string[] {
  const ids = run('xdotool', ['search', '--onlyvisible', '--name', '']).split(/\s+/).filter(Boolean)
  return ids.filter((id) => {
    const info = run('xwininfo', ['-id', id])
    const { width, height } = geometryOf(info)
    return /Override Redirect State: yes/.test(info) && width > 16 && height > 16
  })
}

export function rightClick(id: string, x: number, y: number): void {
  run('xdotool', ['mousemove', '--window', id, String(x), String(y), 'click', '3'])
}

// Types on the keyboard, into whatever has the focus.
export function type(text: string): void {
  run('xdotool', ['type', '--delay', '120', text])
}

// The colour of one pixel of the screen, as "#RRGGBB".
export function pixel(x: number, y: number): string {
  const text = run('import', ['-window', 'root', '-crop', `1x1+${x}+${y}`, '-depth', '8', 'txt:-'])
  return /#[0-9A-F]{6}/i.exec(text)?.[0]?.toUpperCase() ?? ''
}

export function screenshot(path: string): void {
  run('import', ['-window', 'root', path])
}

// Visible top-level windows titled exactly `title`, of any process (Wine's windows belong to
// its own processes).
export function windowsNamed(title: string): string[] {
  try {
    return run('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`])
      .split(/\s+/)
      .filter(Boolean)
  } catch {
    return []
  }
}

// Clicks with the first button at a point of a window, `count` times in a row.
export function click(id: string, x: number, y: number, count = 1): void {
  run('xdotool', [
    ...['mousemove', '--window', id, String(x), String(y)],
    ...['click', '--repeat', String(count), '--delay', '150', '1'],
  ])
}

// The raw RGB pixels of a rectangle of the screen: equal bytes, equal picture.
export function region(x: number, y: number, width: number, height: number): Buffer {
  return execFileSync('import', [
    ...['-window', 'root', '-crop', `${width}x${height}+${x}+${y}`],
    ...['-depth', '8', 'rgb:-'],
  ])
}
