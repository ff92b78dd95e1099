// The snap points of a sheet (segment end points and mid points) in a uniform grid, and the search
// for the best one near a point.
import { contourPoints, type GeomContour, type GeomPrimitive, type GeomShape } from '../viewer/pageGeometry';
import type { Point } from './measureMath';

export type SnapType = 'endpoint' | 'midpoint';

export interface SnapEntry {
  point: Point;
  type: SnapType;
}

export interface SnapHit extends SnapEntry {
  distance: number;
}

/** One cell: its column, row and entries as flat triples x, y, kind (0 end point, 1 mid point). */
interface Bucket {
  ix: number;
  iy: number;
  data: number[];
}

/** Cell side in page units: one to four cells under the search square at 1 CSS pixel per unit. */
const defaultCellSize = 50;
/**
 * Columns and rows are packed into one number key; cells beyond this many from the origin share the
 * outermost column or row, which only makes those buckets larger (every distance is still checked).
 */
const cellRange = 2 ** 25;
const ENDPOINT = 0;
const MIDPOINT = 1;

const clampCell = (i: number) => Math.min(cellRange - 1, Math.max(-cellRange, i));
const packed = (ix: number, iy: number) => (ix + cellRange) * 2 * cellRange + (iy + cellRange);

export class SnapIndex {
  readonly cellSize: number;
  private readonly buckets = new Map<number, Bucket>();
  size = 0;
  // The occupied cells' bounds: a search square never walks beyond them.
  private minIx = Infinity;
  private maxIx = -Infinity;
  private minIy = Infinity;
  private maxIy = -Infinity;

  constructor(cellSize = defaultCellSize) {
    this.cellSize = cellSize > 0 ? cellSize : defaultCellSize;
  }

  cellKey(x: number, y: number): string {
    return `${Math.floor(x / this.cellSize)}|${Math.floor(y / this.cellSize)}`;
  }

  insert(entry: SnapEntry): void {
    this.add(entry.point.x, entry.point.y, entry.type === 'endpoint' ? ENDPOINT : MIDPOINT);
  }

  /** Every entry, cell by cell in the order the cells were first used. */
  *entries(): IterableIterator<SnapEntry> {
    for (const bucket of this.buckets.values()) {
      for (let i = 0; i < bucket.data.length; i += 3) yield entryAt(bucket.data, i);
    }
  }

  private add(x: number, y: number, kind: number): void {
    const ix = clampCell(Math.floor(x / this.cellSize));
    const iy = clampCell(Math.floor(y / this.cellSize));
    const key = packed(ix, iy);
    let bucket = this.buckets.get(key);
    if (!bucket) {
      bucket = { ix, iy, data: [] };
      this.buckets.set(key, bucket);
      if (ix < this.minIx) this.minIx = ix;
      if (ix > this.maxIx) this.maxIx = ix;
      if (iy < this.minIy) this.minIy = iy;
      if (iy > this.maxIy) this.maxIy = iy;
    }
    bucket.data.push(x, y, kind);
    this.size++;
  }

  /** Builder's shortcut: no entry object per point. */
  addEndpoint(x: number, y: number): void {
    this.add(x, y, ENDPOINT);
  }

  addMidpoint(x: number, y: number): void {
    this.add(x, y, MIDPOINT);
  }

  /**
   * The best entry within `radius`: the nearest, but a candidate must be more than 1% nearer (in
   * squared distance) to displace the best, except that an end point displaces a mid point at about
   * the same distance. Cells are visited column by column, each in insertion order.
   */
  query(point: Point, radius: number): SnapHit | null {
    const { x, y } = point;
    if (!Number.isFinite(x) || !Number.isFinite(y) || !(radius > 0)) return null;
    const x0 = Math.max(clampCell(Math.floor((x - radius) / this.cellSize)), this.minIx);
    const x1 = Math.min(clampCell(Math.floor((x + radius) / this.cellSize)), this.maxIx);
    const y0 = Math.max(clampCell(Math.floor((y - radius) / this.cellSize)), this.minIy);
    const y1 = Math.min(clampCell(Math.floor((y + radius) / this.cellSize)), this.maxIy);
    if (x0 > x1 || y0 > y1) return null;
    const r2 = radius * radius;
    let bestData: number[] | null = null;
    let bestAt = 0;
    let b = Infinity;
    const visit = (bucket: Bucket | undefined) => {
      if (!bucket) return;
      const data = bucket.data;
      for (let i = 0; i < data.length; i += 3) {
        const dx = data[i] - x;
        const dy = data[i + 1] - y;
        const d = dx * dx + dy * dy;
        if (d > r2) continue;
        if (d < 0.99 * b || (d <= 1.01 * b && data[i + 2] === ENDPOINT && bestData![bestAt + 2] === MIDPOINT)) {
          bestData = data;
          bestAt = i;
          b = d;
        }
      }
    };
    if ((x1 - x0 + 1) * (y1 - y0 + 1) <= this.buckets.size) {
      for (let ix = x0; ix <= x1; ix++) for (let iy = y0; iy <= y1; iy++) visit(this.buckets.get(packed(ix, iy)));
    } else {
      // A search square larger than the sheet's occupied cells: visit those cells, in the same order.
      [...this.buckets.values()]
        .filter((c) => c.ix >= x0 && c.ix <= x1 && c.iy >= y0 && c.iy <= y1)
        .sort((c, d) => c.ix - d.ix || c.iy - d.iy)
        .forEach(visit);
    }
    if (bestData === null) return null;
    return { ...entryAt(bestData, bestAt), distance: Math.sqrt(b) };
  }
}

function entryAt(data: number[], i: number): SnapEntry {
  return { point: { x: data[i], y: data[i + 1] }, type: data[i + 2] === ENDPOINT ? 'endpoint' : 'midpoint' };
}

export interface SnapBuildOptions {
  /** Shorter segments give no snap points. */
  minSegLen: number;
  /** A shape smaller than this both ways is a symbol. */
  smallDim: number;
  /** A shape of this many subpaths is dense. */
  maxSubpaths: number;
  /** Points per page unit of box diagonal above which a shape is dense. */
  maxDensity: number;
}

export const defaultSnapOptions: SnapBuildOptions = { minSegLen: 12, smallDim: 20, maxSubpaths: 6, maxDensity: 0.8 };

/** Above this many points a shape can be dense by its point density. */
const densePointCount = 40;
/** A subpath differing from a hatch's direction by more than this crosses it. */
const crossingAngle = (25 * Math.PI) / 180;
/** Strokes within this of a shape's main direction run along it. */
const parallelAngle = (10 * Math.PI) / 180;
/** A shape is hatch-like when at least this share of its subpaths are strokes along its main direction. */
const hatchShare = 0.75;
/** A closed loop spanning this share of the shape's box diagonal is its outline. */
const outlineShare = 0.6;
const directionBins = 18;

function usable(sub: GeomContour, i: number): boolean {
  return i >= 0 && i < contourPoints(sub) && Number.isFinite(sub[2 * i]) && Number.isFinite(sub[2 * i + 1]);
}

function hasBox(shape: GeomShape): boolean {
  return Array.isArray(shape.bbox) && shape.bbox.length === 4;
}

function boxDiagonal(shape: GeomShape): number {
  const [x0, y0, x1, y1] = shape.bbox;
  return Math.hypot(x1 - x0, y1 - y0);
}

/** The Part's density tests: many subpaths, a small symbol, or many points for the box's size. */
export function isDense(shape: GeomShape, o: SnapBuildOptions = defaultSnapOptions): boolean {
  if (shape.sp.length >= o.maxSubpaths) return true;
  if (!hasBox(shape)) return false;
  const [x0, y0, x1, y1] = shape.bbox;
  if (x1 - x0 < o.smallDim && y1 - y0 < o.smallDim) return true;
  const points = shape.sp.reduce((n, sub) => n + contourPoints(sub), 0);
  const diagonal = boxDiagonal(shape);
  return points > densePointCount && diagonal > 0 && points / diagonal > o.maxDensity;
}

/** The angle of a subpath from its first to its last point, in [0, π); null for a closed or single point. */
function direction(sub: GeomContour): number | null {
  const n = contourPoints(sub);
  if (n < 2) return null;
  const dx = sub[2 * n - 2] - sub[0];
  const dy = sub[2 * n - 1] - sub[1];
  if (Math.abs(dx) < 1e-9 && Math.abs(dy) < 1e-9) return null;
  const angle = Math.atan2(dy, dx);
  return ((angle % Math.PI) + Math.PI) % Math.PI;
}

/** The centre of the fullest 10-degree bin of the subpaths' directions (the lowest bin on a tie). */
export function mainDirection(shape: GeomShape): number | null {
  const counts = new Array<number>(directionBins).fill(0);
  let any = false;
  for (const sub of shape.sp) {
    const d = direction(sub);
    if (d === null) continue;
    counts[Math.min(directionBins - 1, Math.floor((d / Math.PI) * directionBins))]++;
    any = true;
  }
  if (!any) return null;
  const bin = counts.indexOf(Math.max(...counts));
  return ((bin + 0.5) / directionBins) * Math.PI;
}

/** The difference of two directions folded into [0, π/2]. */
function angleBetween(a: number, b: number): number {
  const d = Math.abs(a - b) % Math.PI;
  return d > Math.PI / 2 ? Math.PI - d : d;
}

/**
 * Hatching: a dense shape most of whose subpaths are strokes along one direction. Only such shapes
 * lose their detail, so a path holding the many walls of a plan keeps all its snap points.
 */
function isHatchLike(shape: GeomShape, main: number | null, o: SnapBuildOptions): boolean {
  if (main === null || shape.sp.length < o.maxSubpaths) return false;
  let along = 0;
  for (const sub of shape.sp) {
    const d = direction(sub);
    if (d !== null && angleBetween(d, main) <= parallelAngle) along++;
  }
  return along >= hatchShare * shape.sp.length;
}

/** The diagonal of the box of a subpath's usable points (0 without any). */
function usableDiagonal(sub: GeomContour): number {
  let x0 = Infinity;
  let y0 = Infinity;
  let x1 = -Infinity;
  let y1 = -Infinity;
  for (let i = 0; i < contourPoints(sub); i++) {
    if (!usable(sub, i)) continue;
    x0 = Math.min(x0, sub[2 * i]);
    y0 = Math.min(y0, sub[2 * i + 1]);
    x1 = Math.max(x1, sub[2 * i]);
    y1 = Math.max(y1, sub[2 * i + 1]);
  }
  return x0 <= x1 ? Math.hypot(x1 - x0, y1 - y0) : 0;
}

/** Whether a subpath of a hatch gives snap points: the boundary loop, or a stroke crossing the hatch. */
function contributes(shape: GeomShape, sub: GeomContour, main: number | null): boolean {
  const n = contourPoints(sub);
  if (hasBox(shape) && n >= 4) {
    if (Math.abs(sub[0] - sub[2 * n - 2]) < 0.001 && Math.abs(sub[1] - sub[2 * n - 1]) < 0.001) {
      const whole = boxDiagonal(shape);
      if (whole > 0 && usableDiagonal(sub) >= outlineShare * whole) return true;
    }
  }
  const d = direction(sub);
  return main !== null && d !== null && angleBetween(d, main) > crossingAngle;
}

function insertSubpath(index: SnapIndex, sub: GeomContour, minLen2: number): void {
  const n = contourPoints(sub);
  /** Point j is usable and at least the minimum length away from point i. */
  const far = (i: number, j: number) => usable(sub, j) && (sub[2 * j] - sub[2 * i]) ** 2 + (sub[2 * j + 1] - sub[2 * i + 1]) ** 2 >= minLen2;
  for (let i = 0; i < n; i++) {
    if (usable(sub, i) && (far(i, i - 1) || far(i, i + 1))) index.addEndpoint(sub[2 * i], sub[2 * i + 1]);
  }
  for (let i = 0; i + 1 < n; i++) {
    if (usable(sub, i) && far(i, i + 1)) index.addMidpoint((sub[2 * i] + sub[2 * i + 2]) / 2, (sub[2 * i + 1] + sub[2 * i + 3]) / 2);
  }
}

function indexShape(index: SnapIndex, prim: GeomPrimitive, o: SnapBuildOptions): void {
  if (prim.t !== 'shape' || !Array.isArray(prim.sp)) return;
  const main = isDense(prim, o) ? mainDirection(prim) : null;
  const hatch = main !== null && isHatchLike(prim, main, o);
  const minLen2 = o.minSegLen * o.minSegLen;
  for (const sub of prim.sp) {
    if (contourPoints(sub) < 2 || (hatch && !contributes(prim, sub, main))) continue;
    insertSubpath(index, sub, minLen2);
  }
}

/** The snap index of a sheet's shapes; text and images give nothing. */
export function buildSnapIndex(prims: readonly GeomPrimitive[], options: Partial<SnapBuildOptions> = {}): SnapIndex {
  const o = { ...defaultSnapOptions, ...options };
  const index = new SnapIndex();
  for (const prim of prims) indexShape(index, prim, o);
  return index;
}

/** Work done in one task before the page gets the thread back, as the other heavy work. */
const sliceMs = 6;

/**
 * The same index built in slices of about 6 ms, one task each, so that a sheet of a million
 * segments never holds the page up; null when `cancelled` says a newer sheet is shown.
 */
export async function buildSnapIndexInSlices(
  prims: readonly GeomPrimitive[],
  cancelled: () => boolean,
  nextTask: () => Promise<void> = () => new Promise((done) => setTimeout(done, 0)),
  now: () => number = () => performance.now(),
): Promise<SnapIndex | null> {
  const index = new SnapIndex();
  let i = 0;
  while (i < prims.length) {
    const end = now() + sliceMs;
    while (i < prims.length && now() < end) {
      const stop = Math.min(prims.length, i + 64);
      for (; i < stop; i++) indexShape(index, prims[i], defaultSnapOptions);
    }
    if (i < prims.length) {
      await nextTask();
      if (cancelled()) return null;
    }
  }
  return index;
}
