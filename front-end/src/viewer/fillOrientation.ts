// Whether a filled shape can share one non-zero path with other shapes without opening holes.
//
// Under the non-zero rule, shapes merged into one path paint the union of their areas only when every
// shape winds the same way everywhere: a shape that winds both ways (a hole cut by a reversed contour,
// a figure-of-eight) would cancel its neighbours' winding where they overlap.
//
// This departs on purpose from batching every run of like fills into one path: that filled the holes of
// rings and hatch islands solid. Keep the check; a shape it cannot prove one-way is painted alone.

import type { GeomPoint } from './pageGeometry';

/**
 * How a fill shape winds: 1 when every contour winds its area the positive way (or encloses nothing),
 * -1 when every contour winds the other way (reversed, it merges like a positive shape), 0 when it
 * winds both ways somewhere or cannot be shown not to (painted on its own).
 */
export type Winding = 1 | -1 | 0;
const POSITIVE = 1;
const MIXED = 0;

// Contours with more points than this are not checked for self-crossings (the check is quadratic);
// a non-convex one that long is painted on its own instead.
const MAX_CROSSING_CHECK_POINTS = 64;

function cross(ax: number, ay: number, bx: number, by: number): number {
  return ax * by - ay * bx;
}

/** Twice the signed area of the closed contour. */
function signedArea2(pts: GeomPoint[]): number {
  let a = 0;
  for (let i = 0, j = pts.length - 1; i < pts.length; j = i++) {
    a += pts[j][0] * pts[i][1] - pts[i][0] * pts[j][1];
  }
  return a;
}

/** True when every turn of the closed contour (collinear ones aside) has the sign of `sign`. */
function turnsOneWay(pts: GeomPoint[], sign: number): boolean {
  const n = pts.length;
  for (let i = 0; i < n; i++) {
    const p = pts[(i + n - 1) % n];
    const q = pts[i];
    const r = pts[(i + 1) % n];
    const t = cross(q[0] - p[0], q[1] - p[1], r[0] - q[0], r[1] - q[1]);
    if (t * sign < 0) return false;
  }
  return true;
}

function segmentsCross(a: GeomPoint, b: GeomPoint, c: GeomPoint, d: GeomPoint): boolean {
  if (Math.max(a[0], b[0]) < Math.min(c[0], d[0]) || Math.max(c[0], d[0]) < Math.min(a[0], b[0])) return false;
  if (Math.max(a[1], b[1]) < Math.min(c[1], d[1]) || Math.max(c[1], d[1]) < Math.min(a[1], b[1])) return false;
  const d1 = cross(b[0] - a[0], b[1] - a[1], c[0] - a[0], c[1] - a[1]);
  const d2 = cross(b[0] - a[0], b[1] - a[1], d[0] - a[0], d[1] - a[1]);
  const d3 = cross(d[0] - c[0], d[1] - c[1], a[0] - c[0], a[1] - c[1]);
  const d4 = cross(d[0] - c[0], d[1] - c[1], b[0] - c[0], b[1] - c[1]);
  // Touching or collinear overlaps count as crossings: this test only has to be safe.
  return d1 * d2 <= 0 && d3 * d4 <= 0;
}

/** True when no two non-adjacent edges of the closed contour meet. */
function isSimple(pts: GeomPoint[]): boolean {
  const n = pts.length;
  for (let i = 0; i < n; i++) {
    const a = pts[i];
    const b = pts[(i + 1) % n];
    for (let j = i + 2; j < n; j++) {
      if (i === 0 && j === n - 1) continue; // the closing edge is adjacent to the first
      if (segmentsCross(a, b, pts[j], pts[(j + 1) % n])) return false;
    }
  }
  return true;
}

/** The contour without repeated points (a closing point equal to the first included), so every edge has a length. */
function distinctPoints(pts: GeomPoint[]): GeomPoint[] {
  const out: GeomPoint[] = [];
  for (const p of pts) {
    const q = out[out.length - 1];
    if (q === undefined || q[0] !== p[0] || q[1] !== p[1]) out.push(p);
  }
  while (out.length > 1 && out[0][0] === out[out.length - 1][0] && out[0][1] === out[out.length - 1][1]) out.pop();
  return out;
}

/** The winding of one closed contour, or 'empty' for a contour that encloses nothing. */
function contourWinding(contour: GeomPoint[]): Winding | 'empty' {
  const pts = distinctPoints(contour);
  if (pts.length < 3) return 'empty';
  const area = signedArea2(pts);
  if (!Number.isFinite(area)) return MIXED;
  if (area === 0) {
    // Collinear points enclose nothing; a balanced figure-of-eight winds both ways.
    const collinear = turnsOneWay(pts, 1) && turnsOneWay(pts, -1);
    return collinear ? 'empty' : MIXED;
  }
  const sign = area > 0 ? 1 : -1;
  // A contour that always turns the same way winds its area one way only; otherwise a contour
  // without self-crossings does too.
  if (turnsOneWay(pts, sign)) return sign;
  if (pts.length <= MAX_CROSSING_CHECK_POINTS && isSimple(pts)) return sign;
  return MIXED;
}

/** The winding shared by every contour of a filled shape. */
export function fillWinding(subpaths: GeomPoint[][]): Winding {
  let result: Winding | 'empty' = 'empty';
  for (const pts of subpaths) {
    const w = contourWinding(pts);
    if (w === 'empty') continue;
    if (w === MIXED) return MIXED;
    if (result === 'empty') result = w;
    else if (result !== w) return MIXED;
  }
  return result === 'empty' ? POSITIVE : result;
}

/** How many contours of the shape can enclose an area (three points or more). */
export function areaContourCount(subpaths: GeomPoint[][]): number {
  let n = 0;
  for (const pts of subpaths) if (pts.length >= 3) n++;
  return n;
}
