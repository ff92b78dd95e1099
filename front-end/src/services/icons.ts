// The line-icon set: every drawing in a 24 x 24 box, stroked in the current text colour.

export type IconShape =
  | { kind: 'path'; d: string; fill?: boolean; dash?: string }
  | { kind: 'circle'; cx: number; cy: number; r: number; fill?: boolean }
  | { kind: 'rect'; x: number; y: number; width: number; height: number; rx?: number; fill?: boolean; dash?: string }
  | { kind: 'ellipse'; cx: number; cy: number; rx: number; ry: number };

const p = (d: string, extra: Partial<{ fill: boolean; dash: string }> = {}): IconShape => ({ kind: 'path', d, ...extra });
const c = (cx: number, cy: number, r: number, fill = false): IconShape => ({ kind: 'circle', cx, cy, r, fill });
const r = (x: number, y: number, width: number, height: number, rx = 0, extra: Partial<{ fill: boolean; dash: string }> = {}): IconShape => ({
  kind: 'rect', x, y, width, height, rx, ...extra,
});
const dot = (cx: number, cy: number): IconShape => c(cx, cy, 1, true);

const sheet = p('M14 2H6a2 2 0 0 0-2 2v16a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V8z');
const fold = p('M14 2v6h6');
const shieldOutline = p('M12 22s8-4 8-10V5l-8-3-8 3v7c0 6 8 10 8 10z');

export const icons: Record<string, IconShape[]> = {
  'folder-open': [p('M6 14l1.5-2.9A2 2 0 0 1 9.24 10H20a2 2 0 0 1 1.94 2.5l-1.55 6a2 2 0 0 1-1.94 1.5H4a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2h3.9a2 2 0 0 1 1.69.9l.81 1.2a2 2 0 0 0 1.67.9H18a2 2 0 0 1 2 2v2')],
  file: [sheet, fold],
  'file-text': [sheet, fold, p('M16 13H8'), p('M16 17H8'), p('M10 9H8')],
  'file-pdf': [sheet, fold, p('M7 19v-5h1.5a1.5 1.5 0 0 1 0 3H7'), p('M11.5 14v5h1a2 2 0 0 0 2-2v-1a2 2 0 0 0-2-2z'), p('M16.5 19v-5H19'), p('M16.5 16.5h2')],
  plus: [p('M12 5v14'), p('M5 12h14')],
  save: [p('M19 21H5a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2h11l5 5v11a2 2 0 0 1-2 2z'), p('M17 21v-8H7v8'), p('M7 3v5h8')],
  printer: [p('M6 9V2h12v7'), p('M6 18H4a2 2 0 0 1-2-2v-5a2 2 0 0 1 2-2h16a2 2 0 0 1 2 2v5a2 2 0 0 1-2 2h-2'), r(6, 14, 12, 8)],
  download: [p('M21 15v4a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2v-4'), p('M7 10l5 5 5-5'), p('M12 15V3')],
  angle: [p('M3 20h18'), p('M3 20L17 5'), p('M9 20a6 6 0 0 0-1.9-4.4')],
  radius: [c(12, 12, 9), dot(12, 12), p('M12 12h9')],
  'circle-area': [c(12, 12, 9), c(12, 12, 1.6, true)],
  arc: [p('M3 18a9 9 0 0 1 18 0'), dot(3, 18), dot(21, 18), dot(12, 9)],
  ruler: [p('M21.3 15.3a2.4 2.4 0 0 1 0 3.4l-2.6 2.6a2.4 2.4 0 0 1-3.4 0L2.7 8.7a2.4 2.4 0 0 1 0-3.4l2.6-2.6a2.4 2.4 0 0 1 3.4 0z'), p('M14.5 12.5l2-2'), p('M11.5 9.5l2-2'), p('M8.5 6.5l2-2'), p('M17.5 15.5l2-2')],
  'pen-tool': [p('M12 19l7-7 3 3-7 7z'), p('M18 13l-1.5-7.5L2 2l3.5 14.5L13 18z'), p('M2 2l7.6 7.6'), c(11, 11, 2)],
  pencil: [p('M17 3a2.85 2.85 0 1 1 4 4L7.5 20.5 2 22l1.5-5.5z'), p('M15 5l4 4')],
  check: [p('M20 6L9 17l-5-5')],
  'check-circle': [p('M22 11.08V12a10 10 0 1 1-5.93-9.14'), p('M22 4L12 14.01l-3-3')],
  x: [p('M18 6L6 18'), p('M6 6l12 12')],
  'refresh-cw': [p('M3 12a9 9 0 0 1 9-9 9.75 9.75 0 0 1 6.74 2.74L21 8'), p('M21 3v5h-5'), p('M21 12a9 9 0 0 1-9 9 9.75 9.75 0 0 1-6.74-2.74L3 16'), p('M8 16H3v5')],
  'alert-circle': [c(12, 12, 10), p('M12 8v4'), p('M12 16h.01')],
  'trash-2': [p('M3 6h18'), p('M19 6v14a2 2 0 0 1-2 2H7a2 2 0 0 1-2-2V6'), p('M8 6V4a2 2 0 0 1 2-2h4a2 2 0 0 1 2 2v2'), p('M10 11v6'), p('M14 11v6')],
  eye: [p('M2 12s3.5-7 10-7 10 7 10 7-3.5 7-10 7S2 12 2 12z'), c(12, 12, 3)],
  'eye-off': [p('M9.9 4.24A9.1 9.1 0 0 1 12 4c6.5 0 10 8 10 8a18.5 18.5 0 0 1-2.16 3.19'), p('M6.61 6.61A13.5 13.5 0 0 0 2 12s3.5 8 10 8a9.7 9.7 0 0 0 5.39-1.61'), p('M14.12 14.12a3 3 0 1 1-4.24-4.24'), p('M2 2l20 20')],
  list: [p('M8 6h13'), p('M8 12h13'), p('M8 18h13'), p('M3 6h.01'), p('M3 12h.01'), p('M3 18h.01')],
  grid: [r(3, 3, 7, 7, 1), r(14, 3, 7, 7, 1), r(14, 14, 7, 7, 1), r(3, 14, 7, 7, 1)],
  layers: [p('M12 2L2 7l10 5 10-5z'), p('M2 17l10 5 10-5'), p('M2 12l10 5 10-5')],
  sliders: [p('M4 21v-7'), p('M4 10V3'), p('M12 21v-9'), p('M12 8V3'), p('M20 21v-5'), p('M20 12V3'), p('M1 14h6'), p('M9 8h6'), p('M17 16h6')],
  grip: [c(9, 6, 1.2, true), c(15, 6, 1.2, true), c(9, 12, 1.2, true), c(15, 12, 1.2, true), c(9, 18, 1.2, true), c(15, 18, 1.2, true)],
  'chevron-up': [p('M18 15l-6-6-6 6')],
  'chevron-down': [p('M6 9l6 6 6-6')],
  'chevron-right': [p('M9 18l6-6-6-6')],
  'chevron-left': [p('M15 18l-6-6 6-6')],
  'arrow-up': [p('M12 19V5'), p('M5 12l7-7 7 7')],
  'arrow-down': [p('M12 5v14'), p('M19 12l-7 7-7-7')],
  sun: [c(12, 12, 4), p('M12 2v2'), p('M12 20v2'), p('M4.93 4.93l1.41 1.41'), p('M17.66 17.66l1.41 1.41'), p('M2 12h2'), p('M20 12h2'), p('M6.34 17.66l-1.41 1.41'), p('M19.07 4.93l-1.41 1.41')],
  moon: [p('M12 3a6 6 0 0 0 9 9 9 9 0 1 1-9-9z')],
  monitor: [r(2, 3, 20, 14, 2), p('M8 21h8'), p('M12 17v4')],
  signature: [p('M3 17c2.5-1 4-5 4-8 0-1.5-.5-2.5-1.5-2.5S4 8 4 10c0 3.5 3 7 6 7 1.5 0 2.5-1.5 3-3 .5 1.5 1.5 2.5 3 2.5 1 0 2-.5 3-1.5'), p('M3 21h18')],
  'shield-check': [shieldOutline, p('M9 12l2 2 4-4')],
  shield: [shieldOutline],
  lock: [r(3, 11, 18, 11, 2), p('M7 11V7a5 5 0 0 1 10 0v4')],
  info: [c(12, 12, 10), p('M12 16v-4'), p('M12 8h.01')],
  'alert-triangle': [p('M10.29 3.86L1.82 18a2 2 0 0 0 1.71 3h16.94a2 2 0 0 0 1.71-3L13.71 3.86a2 2 0 0 0-3.42 0z'), p('M12 9v4'), p('M12 17h.01')],
  clipboard: [r(8, 2, 8, 4, 1), p('M16 4h2a2 2 0 0 1 2 2v14a2 2 0 0 1-2 2H6a2 2 0 0 1-2-2V6a2 2 0 0 1 2-2h2')],
  search: [c(11, 11, 8), p('M21 21l-4.35-4.35')],
  hash: [p('M4 9h16'), p('M4 15h16'), p('M10 3L8 21'), p('M16 3l-2 18')],
  'zoom-in': [c(11, 11, 8), p('M21 21l-4.35-4.35'), p('M11 8v6'), p('M8 11h6')],
  'zoom-out': [c(11, 11, 8), p('M21 21l-4.35-4.35'), p('M8 11h6')],
  maximize: [p('M8 3H5a2 2 0 0 0-2 2v3'), p('M21 8V5a2 2 0 0 0-2-2h-3'), p('M3 16v3a2 2 0 0 0 2 2h3'), p('M16 21h3a2 2 0 0 0 2-2v-3')],
  'file-plus': [sheet, fold, p('M12 18v-6'), p('M9 15h6')],
  merge: [c(6, 6, 2.5), c(18, 18, 2.5), p('M8.5 6H12a3 3 0 0 1 3 3v6.5')],
  mail: [r(2, 4, 20, 16, 2), p('M22 7l-10 6L2 7')],
  'flag-pt': [r(3, 5, 18, 14, 1.5), p('M10 5v14'), c(10, 12, 2.5)],
  'flag-en': [r(3, 5, 18, 14, 1.5), p('M3 5l18 14'), p('M21 5L3 19'), p('M12 5v14'), p('M3 12h18')],
  ratio: [r(3, 12, 7, 7, 1), r(13, 4, 8, 16, 1)],
  multiply: [c(9, 12, 6), c(15, 12, 6)],
  overlay: [r(3, 3, 12, 12, 2.5), r(9, 9, 12, 12, 2.5)],
  'split-h': [r(3, 4, 18, 16, 2), p('M12 4v16', { dash: '2 2' })],
  'split-v': [r(3, 4, 18, 16, 2), p('M3 12h18', { dash: '2 2' })],
  compare: [r(3, 3, 11, 15, 1.5), r(10, 6, 11, 15, 1.5)],
  'mouse-pointer': [p('M4 4l7.07 17 2.51-7.39L21 11.07z'), p('M13.5 13.5l6 6')],
  target: [c(12, 12, 10), c(12, 12, 6), c(12, 12, 2)],
  type: [p('M4 7V4h16v3'), p('M9 20h6'), p('M12 4v16')],
  polyline: [p('M3 17l5-9 6 7 7-10'), dot(3, 17), dot(8, 8), dot(14, 15), dot(21, 5)],
  polygon: [p('M12 2.5l9.5 6.9-3.6 11.1H6.1L2.5 9.4z')],
  'measure-rect': [r(3, 10, 18, 11, 1), p('M3 6h18'), p('M3 4v4'), p('M21 4v4')],
  'measure-area-rect': [r(3, 4, 18, 16, 1), p('M3 12l8-8'), p('M3 20L19 4'), p('M9 20l12-12'), p('M17 20l4-4')],
  cloud: [p('M17.5 19H9a7 7 0 1 1 6.71-9h1.79a4.5 4.5 0 1 1 0 9z')],
  'cloud-rect': [p('M4 6a2 2 0 0 1 4 0a2 2 0 0 1 4 0a2 2 0 0 1 4 0a2 2 0 0 1 4 0a2 2 0 0 1 0 4a2 2 0 0 1 0 4a2 2 0 0 1 0 4a2 2 0 0 1-4 0a2 2 0 0 1-4 0a2 2 0 0 1-4 0a2 2 0 0 1-4 0a2 2 0 0 1 0-4a2 2 0 0 1 0-4a2 2 0 0 1 0-4z')],
  arrow: [p('M5 19L19 5'), p('M10 5h9v9')],
  ellipse: [{ kind: 'ellipse', cx: 12, cy: 12, rx: 10, ry: 6 }],
  // Asked for by the signature panel and the sign dialog beyond the named set.
  'shield-x': [shieldOutline, p('M9.5 9.5l5 5'), p('M14.5 9.5l-5 5')],
  'minus-circle': [c(12, 12, 10), p('M8 12h8')],
  'credit-card': [r(2, 5, 20, 14, 2), p('M2 10h20'), p('M6 15h4')],
  smartphone: [r(6, 2, 12, 20, 2), p('M11 18h2')],
  loader: [p('M12 2v4'), p('M12 18v4'), p('M4.93 4.93l2.83 2.83'), p('M16.24 16.24l2.83 2.83'), p('M2 12h4'), p('M18 12h4'), p('M4.93 19.07l2.83-2.83'), p('M16.24 7.76l2.83-2.83')],
  'x-circle': [c(12, 12, 10), p('M15 9l-6 6'), p('M9 9l6 6')],
};

/** Drawn for a name the set does not have: a rounded square with a diagonal cross. */
export const fallbackIcon: IconShape[] = [r(3, 3, 18, 18, 3), p('M7 7l10 10'), p('M17 7L7 17')];

export function iconShapes(name: string): IconShape[] {
  return Object.prototype.hasOwnProperty.call(icons, name) ? icons[name] : fallbackIcon;
}
