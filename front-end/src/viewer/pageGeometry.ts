// The decoded page geometry of one sheet: the back-end's JSON form, with each subpath's points flat.

import type { PageGeometryJson } from '../services/ipc/records';

/** [min x, min y, max x, max y] in page units. */
export type BBox = [number, number, number, number];

/** A subpath's points, flat: x0, y0, x1, y1, ... in page units. */
export type GeomContour = Float32Array;

/** The number of points of a contour. */
export function contourPoints(c: GeomContour): number {
  return c.length >> 1;
}

/** Contours from lists of [x, y] points, as the JSON form of the geometry gives them. */
export function contoursFromPairs(sp: readonly (readonly (readonly [number, number])[])[]): GeomContour[] {
  return sp.map((pts) => {
    const c = new Float32Array(pts.length * 2);
    pts.forEach(([x, y], i) => {
      c[2 * i] = x;
      c[2 * i + 1] = y;
    });
    return c;
  });
}

export interface GeomShape {
  t: 'shape';
  sp: GeomContour[];
  fill: string | null;
  /** True when the fill follows the even-odd rule (absent: non-zero). */
  eo?: boolean;
  stroke: string | null;
  sw: number;
  dash: number[];
  bbox: BBox;
}

export interface GeomText {
  t: 'text';
  x: number;
  y: number;
  s: string;
  fs: number;
  fill: string;
  fam: string;
  rot: number;
}

export interface GeomImage {
  t: 'image';
  url: string;
  /** a, b, c, d, e, f: maps the unit square onto the page. */
  m: [number, number, number, number, number, number];
  bbox: BBox;
}

/**
 * Primitives after it, up to the matching `clipEnd`, show only inside its outline; nested clips
 * intersect.
 */
export interface GeomClip {
  t: 'clip';
  /** Closed contours in page units; none lets nothing show. */
  sp: GeomContour[];
  /** True when the outline follows the even-odd rule (absent: non-zero). */
  eo?: boolean;
  bbox: BBox;
}

export interface GeomClipEnd {
  t: 'clipEnd';
}

export type GeomPrimitive = GeomShape | GeomText | GeomImage | GeomClip | GeomClipEnd;

export interface GeomFont {
  fam: string;
  /** A data URL of the program; empty when the back-end gives the program by family (see fontPrograms.ts). */
  url: string;
}

export interface PageGeometry {
  width: number;
  height: number;
  prims: GeomPrimitive[];
  fonts: GeomFont[];
}

/** Either a value or the message of what went wrong. */
export type GeomResult<T> = { ok: true; value: T } | { ok: false; error: string };

/** A sheet in the JSON form with its contours made flat; null when it is missing or unreadable. */
export function geometryFromJson(json: PageGeometryJson | null | undefined): PageGeometry | null {
  if (!json || !Array.isArray(json.prims)) return null;
  const prims = json.prims.map((p) => ((p.t === 'shape' || p.t === 'clip') && Array.isArray(p.sp) ? { ...p, sp: contoursFromPairs(p.sp) } : p));
  return { width: json.width, height: json.height, prims: prims as GeomPrimitive[], fonts: Array.isArray(json.fonts) ? json.fonts : [] };
}
