// The decoded page geometry of one sheet: the same shape as the back-end's JSON form.

/** [min x, min y, max x, max y] in page units. */
export type BBox = [number, number, number, number];

/** [x, y] in page units. */
export type GeomPoint = [number, number];

export interface GeomShape {
  t: 'shape';
  sp: GeomPoint[][];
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
  sp: GeomPoint[][];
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
