// Turns a sheet's primitives into a display list: runs of like shapes merged into one path each, so
// that a sheet of many thousands of like lines costs few fill and stroke calls. Clips stay in painting
// order as entries of their own that no run crosses; texts, painted after everything, keep the clips
// they were drawn under.

import { areaContourCount, fillWinding } from './fillOrientation';
import { contourPoints, type BBox, type GeomContour, type GeomImage, type GeomPrimitive, type GeomText } from './pageGeometry';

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
/** The entries up to the matching OP_CLIP_END show only inside the entry's path. */
export const OP_CLIP = 3;
export const OP_CLIP_END = 4;
export type OpKind = typeof OP_FILL | typeof OP_STROKE | typeof OP_IMAGE | typeof OP_CLIP | typeof OP_CLIP_END;

export interface DrawOp {
  kind: OpKind;
  /** CSS colour of the fill or stroke; "" for the other kinds. */
  color: string;
  /** Stroke width in page units; 0 for fills and images. */
  sw: number;
  /** Dash and gap lengths in page units; empty for fills, images and solid strokes. */
  dash: number[];
  /** The merged subpaths of a fill or stroke, or a clip's outline. */
  path: PathSink | null;
  img: GeomImage | null;
  bbox: BBox;
  /** A fill or clip with the even-odd rule; such a fill is never merged with another. */
  evenOdd: boolean;
  /** For a clip, where its OP_CLIP_END stands in `ops`; -1 for the other kinds. */
  end: number;
}

/** A clip as the texts under it need it: its outline and the clip around it. */
export interface ClipScope {
  path: PathSink;
  evenOdd: boolean;
  bbox: BBox;
  /** Index of the enclosing clip in `clips`, or -1. */
  parent: number;
}

export interface DisplayList {
  ops: DrawOp[];
  texts: GeomText[];
  /** For each text, the innermost clip it was drawn under (an index into `clips`), or -1. */
  textClips: number[];
  clips: ClipScope[];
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

function appendSubpaths(path: PathSink, subpaths: GeomContour[], close: boolean, reverse: boolean): void {
  for (const pts of subpaths) {
    const end = pts.length - 1;
    if (end < 1) continue;
    if (reverse) {
      path.moveTo(pts[end - 1], pts[end]);
      for (let i = end - 3; i >= 0; i -= 2) path.lineTo(pts[i], pts[i + 1]);
    } else {
      path.moveTo(pts[0], pts[1]);
      for (let i = 2; i < end; i += 2) path.lineTo(pts[i], pts[i + 1]);
    }
    if (close) path.closePath();
  }
}

function pointCount(subpaths: GeomContour[]): number {
  let n = 0;
  for (const pts of subpaths) n += contourPoints(pts);
  return n;
}

export class DrawBatcher {
  readonly ops: DrawOp[] = [];
  readonly texts: GeomText[] = [];
  private readonly textClips: number[] = [];
  private readonly clips: ClipScope[] = [];
  /** The innermost open clip, an index into `clips`, or -1. */
  private clip = -1;
  /** Where each open clip's entry stands in `ops`, outermost first. */
  private readonly openClips: number[] = [];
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
        if (p.fill !== NO_PAINT) {
          this.texts.push(p);
          this.textClips.push(this.clip);
        }
        break;
      case 'image':
        this.flush();
        this.ops.push({ kind: OP_IMAGE, color: '', sw: 0, dash: [], path: null, img: p, bbox: p.bbox, evenOdd: false, end: -1 });
        break;
      case 'clip':
        this.pushClip(p.sp, p.eo === true, p.bbox);
        break;
      case 'clipEnd':
        this.popClip();
        break;
    }
  }

  /** Closes the current entry, and any clip left open by a damaged sheet. */
  finish(): DisplayList {
    this.flush();
    while (this.openClips.length > 0) this.popClip();
    return { ops: this.ops, texts: this.texts, textClips: this.textClips, clips: this.clips };
  }

  private pushClip(subpaths: GeomContour[], evenOdd: boolean, bbox: BBox): void {
    this.flush();
    const path = this.makePath();
    appendSubpaths(path, subpaths, true, false);
    const box: BBox = [bbox[0], bbox[1], bbox[2], bbox[3]];
    this.clips.push({ path, evenOdd, bbox: box, parent: this.clip });
    this.clip = this.clips.length - 1;
    this.openClips.push(this.ops.length);
    this.ops.push({ kind: OP_CLIP, color: '', sw: 0, dash: [], path, img: null, bbox: box, evenOdd, end: -1 });
  }

  /** Ends the innermost clip; an end without a clip (a damaged sheet) is passed over. */
  private popClip(): void {
    const at = this.openClips.pop();
    if (at === undefined) return;
    this.flush();
    this.ops[at].end = this.ops.length;
    this.ops.push({ kind: OP_CLIP_END, color: '', sw: 0, dash: [], path: null, img: null, bbox: [0, 0, 0, 0], evenOdd: false, end: -1 });
    this.clip = this.clips[this.clip].parent;
  }

  /**
   * Fills are merged under the non-zero rule only when the shape winds one way everywhere (reversed
   * when that way is negative); any other shape gets an entry of its own that nothing joins. An
   * even-odd shape of one simple contour fills alike under both rules and is merged too; one of
   * several contours, or a self-crossing one, keeps its own rule.
   */
  private emitFill(color: string, subpaths: GeomContour[], bbox: BBox, eo: boolean): void {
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
    subpaths: GeomContour[],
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
    this.cur = { kind, color, sw, dash, path, img: null, bbox: [bbox[0], bbox[1], bbox[2], bbox[3]], evenOdd, end: -1 };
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
