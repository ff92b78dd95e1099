// Turns a sheet's primitives into a display list: runs of like shapes merged into one path each, so
// that a sheet of many thousands of like lines costs few fill and stroke calls.

import { areaContourCount, fillWinding } from './fillOrientation';
import type { BBox, GeomImage, GeomPoint, GeomPrimitive, GeomText } from './pageGeometry';

/** The part of a 2D path the batcher writes (Path2D in the browser). */
export interface PathSink {
  moveTo(x: number, y: number): void;
  lineTo(x: number, y: number): void;
  closePath(): void;
}

export type PathFactory = () => PathSink;

export const OP_FILL = 0;
export const OP_STROKE = 1;
export const OP_IMAGE = 2;
export type OpKind = typeof OP_FILL | typeof OP_STROKE | typeof OP_IMAGE;

export interface DrawOp {
  kind: OpKind;
  /** CSS colour of the fill or stroke; "" for an image. */
  color: string;
  /** Stroke width in page units; 0 for fills and images. */
  sw: number;
  /** Dash and gap lengths in page units; empty for fills, images and solid strokes. */
  dash: number[];
  path: PathSink | null;
  img: GeomImage | null;
  bbox: BBox;
  /** A fill painted with the even-odd rule; such a fill is never merged with another. */
  evenOdd: boolean;
}

export interface DisplayList {
  ops: DrawOp[];
  texts: GeomText[];
}

/** An entry takes further shapes while it holds fewer points than this: keeps each path moderate. */
export const BATCH_POINT_LIMIT = 6000;

/** The colour text of a paint that is fully transparent: never handed to the canvas, which would keep its previous colour. */
const NO_PAINT = 'none';

export function dashEq(a: readonly number[], b: readonly number[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

/** Grows `box` to hold `other`. */
export function mergeBbox(box: BBox, other: BBox): void {
  if (other[0] < box[0]) box[0] = other[0];
  if (other[1] < box[1]) box[1] = other[1];
  if (other[2] > box[2]) box[2] = other[2];
  if (other[3] > box[3]) box[3] = other[3];
}

function appendSubpaths(path: PathSink, subpaths: GeomPoint[][], close: boolean, reverse: boolean): void {
  for (const pts of subpaths) {
    const n = pts.length;
    if (n === 0) continue;
    if (reverse) {
      path.moveTo(pts[n - 1][0], pts[n - 1][1]);
      for (let i = n - 2; i >= 0; i--) path.lineTo(pts[i][0], pts[i][1]);
    } else {
      path.moveTo(pts[0][0], pts[0][1]);
      for (let i = 1; i < n; i++) path.lineTo(pts[i][0], pts[i][1]);
    }
    if (close) path.closePath();
  }
}

function pointCount(subpaths: GeomPoint[][]): number {
  let n = 0;
  for (const pts of subpaths) n += pts.length;
  return n;
}

export class DrawBatcher {
  readonly ops: DrawOp[] = [];
  readonly texts: GeomText[] = [];
  private cur: DrawOp | null = null;
  private curPath: PathSink | null = null;
  private curPts = 0;

  constructor(private readonly makePath: PathFactory = () => new Path2D()) {}

  push(p: GeomPrimitive): void {
    switch (p.t) {
      case 'shape':
        if (p.fill !== null && p.fill !== NO_PAINT) this.emitFill(p.fill, p.sp, p.bbox, p.eo === true);
        if (p.stroke !== null && p.stroke !== NO_PAINT) this.emitOp(OP_STROKE, p.stroke, p.sw, p.dash, p.sp, false, false, p.bbox);
        break;
      case 'text':
        if (p.fill !== NO_PAINT) this.texts.push(p);
        break;
      case 'image':
        this.flush();
        this.ops.push({ kind: OP_IMAGE, color: '', sw: 0, dash: [], path: null, img: p, bbox: p.bbox, evenOdd: false });
        break;
    }
  }

  finish(): DisplayList {
    this.flush();
    return { ops: this.ops, texts: this.texts };
  }

  /**
   * Fills are merged under the non-zero rule only when the shape winds one way everywhere (reversed
   * when that way is negative); any other shape gets an entry of its own that nothing joins. An
   * even-odd shape of one simple contour fills alike under both rules and is merged too; one of
   * several contours, or a self-crossing one, keeps its own rule.
   */
  private emitFill(color: string, subpaths: GeomPoint[][], bbox: BBox, eo: boolean): void {
    const winding = fillWinding(subpaths);
    const evenOdd = eo && (winding === 0 || areaContourCount(subpaths) > 1);
    if (winding !== 0 && !evenOdd) {
      this.emitOp(OP_FILL, color, 0, [], subpaths, true, winding < 0, bbox);
      return;
    }
    this.flush();
    this.emitOp(OP_FILL, color, 0, [], subpaths, true, false, bbox, evenOdd);
    this.flush();
  }

  private emitOp(
    kind: OpKind,
    color: string,
    sw: number,
    dash: number[],
    subpaths: GeomPoint[][],
    close: boolean,
    reverse: boolean,
    bbox: BBox,
    evenOdd = false,
  ): void {
    const n = pointCount(subpaths);
    const cur = this.cur;
    const curPath = this.curPath;
    if (
      cur !== null &&
      curPath !== null &&
      this.curPts < BATCH_POINT_LIMIT &&
      cur.kind === kind &&
      cur.color === color &&
      (kind === OP_FILL || (cur.sw === sw && dashEq(cur.dash, dash)))
    ) {
      appendSubpaths(curPath, subpaths, close, reverse);
      mergeBbox(cur.bbox, bbox);
      this.curPts += n;
      return;
    }
    this.flush();
    const path = this.makePath();
    appendSubpaths(path, subpaths, close, reverse);
    this.cur = { kind, color, sw, dash, path, img: null, bbox: [bbox[0], bbox[1], bbox[2], bbox[3]], evenOdd };
    this.curPath = path;
    this.curPts = n;
  }

  private flush(): void {
    if (this.cur !== null) this.ops.push(this.cur);
    this.cur = null;
    this.curPath = null;
    this.curPts = 0;
  }
}
