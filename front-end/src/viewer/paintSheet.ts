// The full paint of a display list at a view: page, culled fills, strokes and pictures under their
// clips, then texts, each under the clips it was drawn in, with the highlight of search hits.

import { dashEq, OP_CLIP, OP_CLIP_END, OP_FILL, OP_IMAGE, OP_STROKE, type ClipScope, type DisplayList } from './drawBatcher';
import type { BBox, GeomText } from './pageGeometry';
import { unshapedTextFor } from './unshapedText';
import { visibleRect, type View } from './viewMath';
import { isWhite } from './whiteFill';

/** A picture as the canvas sees it: an image element, which may still be loading, or a decoded bitmap. */
export type Picture = { readonly complete: boolean; readonly naturalWidth: number } | { readonly width: number };

function drawable(pic: Picture): boolean {
  return 'naturalWidth' in pic ? pic.complete && pic.naturalWidth > 0 : pic.width > 0;
}

/** Highlight rectangles [x0, width] per text, keyed by size, family and text. */
export type HighlightCache = Map<string, [number, number][]>;

export interface PaintInputs {
  W: number;
  H: number;
  view: View;
  sheet: { width: number; height: number };
  list: DisplayList;
  /** Search term, trimmed and lower-cased; "" for none. */
  term: string;
  pictureFor(url: string): Picture | undefined;
  highlights: HighlightCache;
}

/** The sheet's paper, under everything drawn on it. */
export const PAGE_COLOR = '#ffffff';
const HIGHLIGHT_COLOR = 'rgba(255, 208, 0, 0.5)';
/** Texts are kept while their anchor lies within this many font sizes of the view: their run may reach into it. */
const TEXT_CULL_MARGIN_EM = 40;
/** Highlight box, in font sizes: from the ascender line down past the baseline. */
const HIGHLIGHT_TOP_EM = -0.82;
const HIGHLIGHT_HEIGHT_EM = 1.04;

/** True when the box lies wholly outside the rectangle [left, top, right, bottom]. */
export function outside(b: BBox, r: readonly [number, number, number, number]): boolean {
  return b[2] < r[0] || b[0] > r[2] || b[3] < r[1] || b[1] > r[3];
}

/** The search term as the canvas matches it. */
export function searchTerm(query: string): string {
  return query.trim().toLowerCase();
}

/** Where each non-overlapping occurrence of `term` lies along the text: [x0, width]. */
export function highlightRects(text: string, term: string, measure: (s: string) => number): [number, number][] {
  const lower = text.toLowerCase();
  const rects: [number, number][] = [];
  for (let i = lower.indexOf(term); i >= 0; i = lower.indexOf(term, i + term.length)) {
    rects.push([measure(text.slice(0, i)), measure(text.slice(i, i + term.length))]);
  }
  return rects;
}

function paintHighlights(ctx: CanvasRenderingContext2D, t: GeomText, term: string, cache: HighlightCache): void {
  const key = `${t.fs}|${t.fam}|${t.s}`;
  let rects = cache.get(key);
  if (rects === undefined) {
    rects = highlightRects(t.s, term, (s) => ctx.measureText(s).width);
    cache.set(key, rects);
  }
  if (rects.length === 0) return;
  ctx.fillStyle = HIGHLIGHT_COLOR;
  for (const [x0, w] of rects) ctx.fillRect(x0, HIGHLIGHT_TOP_EM * t.fs, w, HIGHLIGHT_HEIGHT_EM * t.fs);
}

const GENERIC_FAMILIES = new Set(['sans-serif', 'serif', 'monospace']);

/**
 * The weight and slant the words of a family list ask for, as the back-end's font_family_traits reads
 * them (tools/fixtures/font_family_styles.json ties the two); a sheet's own font names none.
 */
function familyStyle(fam: string): string {
  const lower = fam.toLowerCase();
  const italic = /italic|oblique/.test(lower) ? 'italic ' : '';
  const bold = /bold|heavy|black/.test(lower) ? 'bold ' : '';
  return italic + bold;
}

/**
 * A canvas font text: the weight and slant the family's words ask for, then each family of the list
 * quoted, so that a name the font grammar would refuse still applies, but the generic ones, which quoted
 * would name no family.
 */
export function canvasFont(fs: number, fam: string): string {
  const names = fam
    .split(',')
    .map((name) => name.trim().replace(/^(['"])(.*)\1$/, '$2'))
    .filter((name) => name !== '')
    .map((name) => (GENERIC_FAMILIES.has(name.toLowerCase()) ? name : `"${name.replace(/["\\]/g, '\\$&')}"`));
  return `${familyStyle(fam)}${fs}px ${names.length > 0 ? names.join(', ') : 'sans-serif'}`;
}

function fillRule(evenOdd: boolean): CanvasFillRule {
  return evenOdd ? 'evenodd' : 'nonzero';
}

/**
 * Fills, strokes and pictures of a display list that meet the rectangle, under the transform already
 * set and cut by their clips; with a tint, every fill and stroke takes it but white fills, which stay
 * white so that a revision's masks and backgrounds do not turn into tinted slabs (pictures keep their
 * colours). A clip is never culled, but what it holds is passed over when its outline misses the view.
 */
export function paintOps(
  ctx: CanvasRenderingContext2D,
  list: DisplayList,
  rect: readonly [number, number, number, number],
  minWidth: number,
  pictureFor: (url: string) => Picture | undefined,
  tint: string | null = null,
): void {
  let dash: readonly number[] = [];
  /** The dash pattern each open clip's save will bring back. */
  const savedDashes: (readonly number[])[] = [];
  ctx.setLineDash([]);
  const ops = list.ops;
  for (let i = 0; i < ops.length; i++) {
    const op = ops[i];
    if (op.kind === OP_CLIP) {
      if (outside(op.bbox, rect)) {
        i = op.end;
        continue;
      }
      ctx.save();
      savedDashes.push(dash);
      ctx.clip(op.path as Path2D, fillRule(op.evenOdd));
      continue;
    }
    if (op.kind === OP_CLIP_END) {
      ctx.restore();
      dash = savedDashes.pop() ?? [];
      continue;
    }
    if (outside(op.bbox, rect)) continue;
    if (op.kind === OP_FILL) {
      ctx.fillStyle = tint !== null && !isWhite(op.color) ? tint : op.color;
      ctx.fill(op.path as Path2D, fillRule(op.evenOdd));
    } else if (op.kind === OP_STROKE) {
      ctx.strokeStyle = tint ?? op.color;
      ctx.lineWidth = Math.max(op.sw, minWidth);
      if (!dashEq(op.dash, dash)) {
        ctx.setLineDash(op.dash);
        dash = op.dash;
      }
      ctx.stroke(op.path as Path2D);
    } else if (op.kind === OP_IMAGE && op.img !== null) {
      const pic = pictureFor(op.img.url);
      if (pic === undefined || !drawable(pic)) continue;
      const [a, b, c, d, e, f] = op.img.m;
      ctx.save();
      try {
        ctx.transform(a, b, c, d, e, f);
        ctx.imageSmoothingEnabled = true;
        ctx.drawImage(pic as unknown as CanvasImageSource, 0, 0, 1, 1);
      } catch {
        // A picture the surface cannot draw is left out.
      }
      ctx.restore();
    }
  }
  ctx.setLineDash([]);
}

/** Cuts the drawing to the clip and every clip around it, outermost first. */
function applyClip(ctx: CanvasRenderingContext2D, clips: readonly ClipScope[], index: number): void {
  const chain: ClipScope[] = [];
  for (let i = index; i !== -1; i = clips[i].parent) chain.push(clips[i]);
  for (let k = chain.length - 1; k >= 0; k--) ctx.clip(chain[k].path as Path2D, fillRule(chain[k].evenOdd));
}

/**
 * Texts at least one device pixel high whose anchor lies near the rectangle, each under its clips and
 * in its colour or the tint; `beforeFill` draws under a text once its font and transform are set.
 */
export function paintTexts(
  ctx: CanvasRenderingContext2D,
  list: DisplayList,
  rect: readonly [number, number, number, number],
  s: number,
  tint: string | null = null,
  beforeFill: ((t: GeomText) => void) | null = null,
): void {
  const unshaped = unshapedTextFor(ctx);
  const { texts, textClips, clips } = list;
  /** The clip set on the surface now, or -1. */
  let applied = -1;
  for (let i = 0; i < texts.length; i++) {
    const t = texts[i];
    if (t.fs * s < 1) continue;
    const margin = TEXT_CULL_MARGIN_EM * t.fs;
    if (t.x < rect[0] - margin || t.x > rect[2] + margin || t.y < rect[1] - margin || t.y > rect[3] + margin) continue;
    const clip = textClips[i];
    if (clip !== applied) {
      if (clip !== -1 && outside(clips[clip].bbox, rect)) continue;
      if (applied !== -1) ctx.restore();
      if (clip !== -1) {
        ctx.save();
        applyClip(ctx, clips, clip);
      }
      applied = clip;
    }
    ctx.save();
    ctx.translate(t.x, t.y);
    if (t.rot !== 0) ctx.rotate(t.rot);
    ctx.font = canvasFont(t.fs, t.fam);
    ctx.textBaseline = 'alphabetic';
    beforeFill?.(t);
    ctx.fillStyle = tint ?? t.fill;
    ctx.fillText(unshaped(t.s), 0, 0);
    ctx.restore();
  }
  if (applied !== -1) ctx.restore();
}

export function paintSheet(ctx: CanvasRenderingContext2D, p: PaintInputs): void {
  const { s, tx, ty } = p.view;
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.clearRect(0, 0, p.W, p.H);
  ctx.setTransform(s, 0, 0, s, tx, ty);
  ctx.fillStyle = PAGE_COLOR;
  ctx.fillRect(0, 0, p.sheet.width, p.sheet.height);

  const rect = visibleRect(p.view, p.W, p.H);
  paintOps(ctx, p.list, rect, 1 / s, p.pictureFor);
  const highlight =
    p.term === ''
      ? null
      : (t: GeomText) => {
          if (t.s !== '' && t.s.toLowerCase().includes(p.term)) paintHighlights(ctx, t, p.term, p.highlights);
        };
  paintTexts(ctx, p.list, rect, s, null, highlight);
}
