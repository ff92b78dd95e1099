// The compare view's zoom, pan, fit and divider arithmetic, in CSS pixels and per cent.
import type { CompareState, SplitMode } from './compareState';

/** Zoom in per cent (100 = one CSS pixel per page unit) and where the page's origin lies in the container. */
export interface CompareViewState {
  zoom: number;
  panX: number;
  panY: number;
}

export interface UnionSize {
  W: number;
  H: number;
}

export const MIN_ZOOM = 10;
export const MAX_ZOOM = 1000;
const WHEEL_OUT = 0.9;
const WHEEL_IN = 1.1;

function positive(v: number | undefined): number {
  return v !== undefined && Number.isFinite(v) && v > 0 ? v : 0;
}

/** The size that holds both sheets, at least 1 x 1 page unit. */
export function unionSize(a: { width: number; height: number }, b: { width: number; height: number }): UnionSize {
  return { W: Math.max(positive(a.width), positive(b.width), 1), H: Math.max(positive(a.height), positive(b.height), 1) };
}

/** The union centred in the container, never above 100 %. */
export function fitCompare(cw: number, ch: number, u: UnionSize): CompareViewState {
  const zoom = Math.min(cw / u.W, ch / u.H, 1) * 100;
  return { zoom, panX: (cw - (u.W * zoom) / 100) / 2, panY: (ch - (u.H * zoom) / 100) / 2 };
}

/** The lowest zoom the wheel reaches: 10 %, or the fitted zoom when a fit lies below it. */
export function lowestZoom(fittedZoom: number | null): number {
  return fittedZoom !== null && fittedZoom > 0 && fittedZoom < MIN_ZOOM ? fittedZoom : MIN_ZOOM;
}

/**
 * One wheel step about container point (cx, cy): the point under the pointer stays. A step without
 * vertical movement (a sideways touchpad swipe) does not zoom: null.
 */
export function wheelZoom(v: CompareViewState, cx: number, cy: number, deltaY: number, minZoom: number): CompareViewState | null {
  if (deltaY === 0 || !Number.isFinite(deltaY)) return null;
  const factor = deltaY > 0 ? WHEEL_OUT : WHEEL_IN;
  const zoom = Math.min(Math.max(v.zoom * factor, minZoom), MAX_ZOOM);
  const r = zoom / v.zoom;
  return { zoom, panX: cx - (cx - v.panX) * r, panY: cy - (cy - v.panY) * r };
}

/** The divider's place across the container in CSS pixels (x in "split-h", y in "split-v"). */
export function dividerCss(mode: SplitMode, percent: number, v: CompareViewState, u: UnionSize): number {
  const k = v.zoom / 100;
  return mode === 'split-v' ? v.panY + (percent / 100) * u.H * k : v.panX + (percent / 100) * u.W * k;
}

/** The divider position in per cent for a pointer at (px, py) relative to the container, limited to 0 .. 100. */
export function dividerPercent(mode: SplitMode, px: number, py: number, v: CompareViewState, u: UnionSize): number {
  const k = v.zoom / 100;
  const span = mode === 'split-v' ? u.H * k : u.W * k;
  if (!(span > 0)) return 50;
  const offset = mode === 'split-v' ? py - v.panY : px - v.panX;
  return Math.min(Math.max((offset / span) * 100, 0), 100);
}

/** The divider in device pixels of a canvas of `extent` pixels across it. */
export function dividerDevice(percent: number, origin: number, size: number, s: number, extent: number): number {
  return Math.min(Math.max(origin + (percent / 100) * size * s, 0), extent);
}

/** Changes whenever another pair has to be loaded. */
export function loadKey(state: CompareState): string {
  return [state.mode, state.docAPath, state.docBPath, state.sheetA, state.sheetB, state.currentPageIdx].join('|');
}

/** The sheet indices of the pair to show. */
export function pairSheets(state: CompareState): { sheetA: number; sheetB: number } {
  return state.mode === 'document'
    ? { sheetA: state.currentPageIdx, sheetB: state.currentPageIdx }
    : { sheetA: state.sheetA, sheetB: state.sheetB };
}

/** The missing-sheet badge of a "document" comparison's shown pair: which side alone has a sheet. */
export function missingSheetBadge(state: CompareState): 'onlyInA' | 'onlyInB' | null {
  if (state.mode !== 'document') return null;
  const pair = state.pages[state.currentPageIdx];
  if (pair === undefined) return null;
  const hasA = typeof pair.page_a_name === 'string';
  const hasB = typeof pair.page_b_name === 'string';
  if (hasA && !hasB) return 'onlyInA';
  if (hasB && !hasA) return 'onlyInB';
  return null;
}
