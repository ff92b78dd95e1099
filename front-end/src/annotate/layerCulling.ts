// Which records the annotation layer draws when only part of the sheet is on screen: each record's
// bounds (page units, plus the screen pixels its marks and labels may reach beyond its points), and
// a window around the shown part that changes only when the view leaves it or the zoom changes, so
// panning redraws nothing until then.
import { arcThrough } from '../measure/measureMath';
import type { AnnotationRecord, PagePoint } from './annotationRecord';

export interface Box {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
}

export interface FigureBounds {
  /** The box of the figure's own geometry, in page units. */
  box: Box;
  /** CSS pixels its marks may reach outside that box: labels, heads, handles, the hit stroke. */
  reach: number;
}

/** Beyond the longest text: angle label distance (42) with room for halos, handles and heads. */
const markReach = 64;
/** Width of one character as a share of the font size, above the average of any label font. */
const charWidthShare = 0.75;
/** The largest font a layer text uses (text notes). */
const largestFont = 14;
const noteLineHeight = 1.25;
/** How much the drawn window overhangs the shown part on each side, as a share of its size. */
const windowOverhang = 0.5;

const boxOf = (points: readonly PagePoint[]): Box =>
  points.reduce(
    (b, p) => ({ x0: Math.min(b.x0, p.x), y0: Math.min(b.y0, p.y), x1: Math.max(b.x1, p.x), y1: Math.max(b.y1, p.y) }),
    { x0: Infinity, y0: Infinity, x1: -Infinity, y1: -Infinity },
  );

const aroundCentre = (c: PagePoint, r: number): Box => ({ x0: c.x - r, y0: c.y - r, x1: c.x + r, y1: c.y + r });

function geometryBox(record: AnnotationRecord): Box {
  const points = record.points;
  if ((record.mode === 'circle' || record.mode === 'radius') && points.length >= 2) {
    return aroundCentre(points[0], Math.hypot(points[1].x - points[0].x, points[1].y - points[0].y));
  }
  if (record.mode === 'arc' && points.length >= 3) {
    const arc = arcThrough(points[0], points[1], points[2]);
    if (arc) return aroundCentre({ x: arc.cx, y: arc.cy }, arc.radius);
  }
  return boxOf(points);
}

function textsOf(record: AnnotationRecord): string[] {
  const texts = [record.label, record.text, record.perimeterLabel, ...(Array.isArray(record.segmentLabels) ? record.segmentLabels : [])];
  return texts.filter((t): t is string => typeof t === 'string' && t !== '');
}

function textReach(record: AnnotationRecord): number {
  // Each text stands at its own anchor: the reach is the widest line and the tallest single text.
  const texts = textsOf(record).map((t) => t.split('\n'));
  // "A = " and "P = " prefixes included.
  const longest = texts.flat().reduce((n, line) => Math.max(n, line.length + 4), 0);
  const tallest = texts.reduce((n, lines) => Math.max(n, lines.length), 0);
  return longest * largestFont * charWidthShare + tallest * largestFont * noteLineHeight;
}

function computeBounds(record: AnnotationRecord): FigureBounds | null {
  if (!Array.isArray(record.points) || record.points.length === 0) return null;
  const box = geometryBox(record);
  if (![box.x0, box.y0, box.x1, box.y1].every(Number.isFinite)) return null;
  const stroke = typeof record.strokeWidth === 'number' && record.strokeWidth > 0 ? record.strokeWidth : 0;
  return { box, reach: markReach + textReach(record) + stroke };
}

/** Records are never changed in place, so bounds computed for one stay right. */
const known = new WeakMap<AnnotationRecord, FigureBounds | null>();

/** The record's bounds, or null when it has no finite points (it is then always drawn). */
export function figureBounds(record: AnnotationRecord): FigureBounds | null {
  if (known.has(record)) return known.get(record)!;
  const bounds = computeBounds(record);
  known.set(record, bounds);
  return bounds;
}

/** Whether a figure with these bounds may show inside `window` at mark scale g. */
export function reachesInto(bounds: FigureBounds | null, window: Box, g: number): boolean {
  if (bounds === null) return true;
  const m = bounds.reach / g;
  return bounds.box.x0 - m <= window.x1 && bounds.box.x1 + m >= window.x0 && bounds.box.y0 - m <= window.y1 && bounds.box.y1 + m >= window.y0;
}

/** The window drawn around the shown part of the sheet: that part grown on every side. */
export function windowAround(shown: Box): Box {
  const dx = (shown.x1 - shown.x0) * windowOverhang;
  const dy = (shown.y1 - shown.y0) * windowOverhang;
  return { x0: shown.x0 - dx, y0: shown.y0 - dy, x1: shown.x1 + dx, y1: shown.y1 + dy };
}

/** Whether the shown part still lies inside the drawn window. */
export function windowHolds(window: Box, shown: Box): boolean {
  return shown.x0 >= window.x0 && shown.y0 >= window.y0 && shown.x1 <= window.x1 && shown.y1 <= window.y1;
}

/**
 * The part of the sheet inside a host of `width` × `height` CSS pixels, in page units, for a view of
 * s device pixels per page unit whose sheet corner sits at (tx, ty) device pixels; null before the
 * host has a size or the view a scale.
 */
export function shownPart(view: { s: number; tx: number; ty: number; dpr: number }, width: number, height: number): Box | null {
  const r = view.dpr > 0 ? view.dpr : 1;
  const k = view.s / r;
  if (!(k > 0) || !(width > 0) || !(height > 0)) return null;
  const x0 = -view.tx / r / k;
  const y0 = -view.ty / r / k;
  return { x0, y0, x1: x0 + width / k, y1: y0 + height / k };
}
