// The canvas's view transform: a page point (x, y) lies at device pixel (s x + tx, s y + ty).

export interface View {
  /** Device pixels per page unit. */
  s: number;
  tx: number;
  ty: number;
}

export interface CanvasSize {
  /** Backing size in device pixels. */
  W: number;
  H: number;
  dpr: number;
}

export interface SheetSize {
  width: number;
  height: number;
}

/** Share of the canvas the fitted sheet takes: a 5 % margin. */
const FIT_SHARE = 0.95;
/** Scale limits: beyond them the float coordinates of the page lose all meaning on screen. */
export const MIN_SCALE = 0.0001;
export const MAX_SCALE = 1000000;
/** CSS pixels of the page that stay inside the canvas on each axis. */
const PAN_KEEP_CSS = 60;
/** Wheel zoom: the scale is multiplied by exp(-deltaY x this). */
const WHEEL_ZOOM_RATE = 0.0015;

/** The device-pixel ratio, 1 when the web view gives none. */
export function readDpr(raw: number | undefined): number {
  return raw !== undefined && Number.isFinite(raw) && raw > 0 ? raw : 1;
}

/** Backing-store size for a CSS size at a pixel ratio, at least 1 x 1. */
export function backingSize(cssW: number, cssH: number, dpr: number): { W: number; H: number } {
  return { W: Math.max(1, Math.round(cssW * dpr)), H: Math.max(1, Math.round(cssH * dpr)) };
}

/** The view that centres the sheet in the canvas with a margin. */
export function fitView(sheet: SheetSize, canvas: { W: number; H: number }): View {
  if (!(sheet.width > 0) || !(sheet.height > 0)) return { s: 1, tx: 0, ty: 0 };
  const s = Math.min(canvas.W / sheet.width, canvas.H / sheet.height) * FIT_SHARE;
  return { s, tx: (canvas.W - sheet.width * s) / 2, ty: (canvas.H - sheet.height * s) / 2 };
}

export function clampScale(s: number): number {
  return Math.min(Math.max(s, MIN_SCALE), MAX_SCALE);
}

/** Zooms by `factor` about device pixel (px, py): the page point under it stays under it. */
export function zoomAt(v: View, px: number, py: number, factor: number): View {
  const wx = (px - v.tx) / v.s;
  const wy = (py - v.ty) / v.s;
  const s = clampScale(v.s * factor);
  return { s, tx: px - wx * s, ty: py - wy * s };
}

export function wheelFactor(deltaY: number): number {
  return Math.exp(-deltaY * WHEEL_ZOOM_RATE);
}

/** Keeps at least 60 CSS pixels of the page (or half of it, when smaller) inside the canvas on each axis. */
export function limitPan(v: View, sheet: SheetSize, canvas: CanvasSize): View {
  const pw = sheet.width * v.s;
  const ph = sheet.height * v.s;
  const m = Math.min(PAN_KEEP_CSS * canvas.dpr, pw / 2, ph / 2);
  return {
    s: v.s,
    tx: Math.min(Math.max(v.tx, m - pw), canvas.W - m),
    ty: Math.min(Math.max(v.ty, m - ph), canvas.H - m),
  };
}

/** The page-unit rectangle the canvas shows: [left, top, right, bottom]. */
export function visibleRect(v: View, W: number, H: number): [number, number, number, number] {
  return [-v.tx / v.s, -v.ty / v.s, (W - v.tx) / v.s, (H - v.ty) / v.s];
}

/** Zoom in per cent for the status bar: 100 is one page unit per CSS pixel. */
export function zoomPercent(s: number, dpr: number): number {
  return (s / dpr) * 100;
}
