// Whether a filled shape can share one non-zero path with other shapes without opening holes.
//
// Under the non-zero rule, shapes merged into one path paint the union of their areas only when every
// shape winds the same way everywhere: a shape that winds both ways (a hole cut by a reversed contour,
// a figure-of-eight) would cancel its neighbours' winding where they overlap.
//
// This departs on purpose from batching every run of like fills into one path: that filled the holes of
// rings and hatch islands solid. Keep the check; a shape it cannot prove one-way is painted alone.

import { contourPoints, type GeomContour } from './pageGeometry';

/** A contour's points, flat: x0, y0, x1, y1, ... */
type Flat = ArrayLike<number>;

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

/** Twice the signed area of the closed contour of n points. */
function signedArea2(pts: Flat, n: number): number {
  let a = 0;
  for (let i = 0, j = n - 1; i < n; j = i++) {
    a += pts[2 * j] * pts[2 * i + 1] - pts[2 * i] * pts[2 * j + 1];
  }
  return a;
}

/** True when every turn of the closed contour (collinear ones aside) has the sign of `sign`. */
function turnsOneWay(pts: Flat, n: number, sign: number): boolean {
  for (let i = 0; i < n; i++) {
    const p = (i + n - 1) % n;
    const r = (i + 1) % n;
    const qx = pts[2 * i];
    const qy = pts[2 * i + 1];
    const t = cross(qx - pts[2 * p], qy - pts[2 * p + 1], pts[2 * r] - qx, pts[2 * r + 1] - qy);
    if (t * sign < 0) return false;
  }
  return true;
}

/** Whether the edge from point a to b crosses the edge from c to d. */
function segmentsCross(pts: Flat, a: number, b: number, c: number, d: number): boolean {
  const ax = pts[2 * a];
  const ay = pts[2 * a + 1];
  const bx = pts[2 * b];
  const by = pts[2 * b + 1];
  const cx = pts[2 * c];
  const cy = pts[2 * c + 1];
  const dx = pts[2 * d];
  const dy = pts[2 * d + 1];
  if (Math.max(ax, bx) < Math.min(cx, dx) || Math.max(cx, dx) < Math.min(ax, bx)) return false;
  if (Math.max(ay, by) < Math.min(cy, dy) || Math.max(cy, dy) < Math.min(ay, by)) return false;
  const d1 = cross(bx - ax, by - ay, cx - ax, cy - ay);
  const d2 = cross(bx - ax, by - ay, dx - ax, dy - ay);
  const d3 = cross(dx - cx, dy - cy, ax - cx, ay - cy);
  const d4 = cross(dx - cx, dy - cy, bx - cx, by - cy);
  // Touching or collinear overlaps count as crossings: this test only has to be safe.
  return d1 * d2 <= 0 && d3 * d4 <= 0;
}

/** True when no two non-adjacent edges of the closed contour of n points meet. */
function isSimple(pts: Flat, n: number): boolean {
  for (let i = 0; i < n; i++) {
    for (let j = i + 2; j < n; j++) {
      if (i === 0 && j === n - 1) continue; // the closing edge is adjacent to the first
      if (segmentsCross(pts, i, (i + 1) % n, j, (j + 1) % n)) return false;
    }
  }
  return true;
}

/** The contour without repeated points (a closing point equal to the first included), so every edge has a length. */
function distinctPoints(contour: GeomContour): number[] {
  const out: number[] = [];
  for (let i = 0; i + 1 < contour.length; i += 2) {
    const x = contour[i];
    const y = contour[i + 1];
    const last = out.length - 2;
    if (last < 0 || out[last] !== x || out[last + 1] !== y) out.push(x, y);
  }
  while (out.length > 2 && out[0] === out[out.length - 2] && out[1] === out[out.length - 1]) out.length -= 2;
  return out;
}

/** The winding of one closed contour, or 'empty' for a contour that encloses nothing. */
function contourWinding(contour: GeomContour): Winding | 'empty' {
  const pts = distinctPoints(contour);
  const n = pts.length >> 1;
  if (n < 3) return 'empty';
  const area = signedArea2(pts, n);
  if (!Number.isFinite(area)) return MIXED;
  if (area === 0) {
    // Collinear points enclose nothing; a balanced figure-of-eight winds both ways.
    const collinear = turnsOneWay(pts, n, 1) && turnsOneWay(pts, n, -1);
    return collinear ? 'empty' : MIXED;
  }
  const sign = area > 0 ? 1 : -1;
  // A contour that always turns the same way winds its area one way only; otherwise a contour
  // without self-crossings does too.
  if (turnsOneWay(pts, n, sign)) return sign;
  if (n <= MAX_CROSSING_CHECK_POINTS && isSimple(pts, n)) return sign;
  return MIXED;
}

/** The winding shared by every contour of a filled shape. */
export function fillWinding(subpaths: GeomContour[]): Winding {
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
export function areaContourCount(subpaths: GeomContour[]): number {
  let n = 0;
  for (const pts of subpaths) if (contourPoints(pts) >= 3) n++;
  return n;
}
