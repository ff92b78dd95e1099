// Draws a comparison: each document's display list into an off-screen layer, in its tint or its own
// colours, then the two layers composed onto the canvas (overlaid or either side of the divider).
import { DrawBatcher, type DisplayList, type PathFactory } from '../viewer/drawBatcher';
import type { PageGeometry } from '../viewer/pageGeometry';
import { PAGE_COLOR, paintOps, paintTexts, type Picture } from '../viewer/paintSheet';
import { visibleRect, type View } from '../viewer/viewMath';
import type { CompareSettings } from './compareState';
import { dividerDevice, type UnionSize } from './compareViewMath';

/** One document's sheet, made once per loaded pair. */
export interface PreparedGeometry {
  width: number;
  height: number;
  list: DisplayList;
}

/** Batches a sheet's shapes once; a sheet that is missing or unreadable prepares as an empty one. */
export function prepareCompareGeometry(geom: PageGeometry | null | undefined, makePath?: PathFactory): PreparedGeometry {
  const batcher = new DrawBatcher(makePath);
  const prims = geom && Array.isArray(geom.prims) ? geom.prims : [];
  for (const p of prims) batcher.push(p);
  return { width: geom?.width ?? 0, height: geom?.height ?? 0, list: batcher.finish() };
}

export interface LayerOptions {
  view: View;
  W: number;
  H: number;
  pictureFor(url: string): Picture | undefined;
  /** Colour every fill, stroke and text takes; null keeps the drawing's own colours. */
  tint: string | null;
}

/** Draws one document, fully opaque, into a cleared layer. */
export function renderCompareLayer(ctx: CanvasRenderingContext2D, g: PreparedGeometry, o: LayerOptions): void {
  const { s, tx, ty } = o.view;
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.clearRect(0, 0, o.W, o.H);
  ctx.save();
  ctx.setTransform(s, 0, 0, s, tx, ty);
  const rect = visibleRect(o.view, o.W, o.H);
  paintOps(ctx, g.list, rect, 1 / s, o.pictureFor, o.tint);
  paintTexts(ctx, g.list, rect, s, o.tint);
  ctx.restore();
}

/** What the composition needs of the comparison: its settings, with live slider and divider values. */
export interface ComposeInputs {
  settings: CompareSettings;
  opacityA: number;
  opacityB: number;
  splitPercent: number;
  view: View;
  W: number;
  H: number;
  union: UnionSize;
}

function drawLayer(ctx: CanvasRenderingContext2D, layer: CanvasImageSource, alpha: number, composite: GlobalCompositeOperation): void {
  ctx.globalAlpha = alpha;
  ctx.globalCompositeOperation = composite;
  ctx.drawImage(layer, 0, 0);
}

function drawClipped(
  ctx: CanvasRenderingContext2D,
  layer: CanvasImageSource,
  alpha: number,
  clip: [number, number, number, number],
): void {
  ctx.save();
  ctx.beginPath();
  ctx.rect(clip[0], clip[1], clip[2], clip[3]);
  ctx.clip();
  drawLayer(ctx, layer, alpha, 'source-over');
  ctx.restore();
}

/** The page ground under both layers, then the layers as the settings say. */
export function composeCompare(
  ctx: CanvasRenderingContext2D,
  layerA: CanvasImageSource,
  layerB: CanvasImageSource,
  p: ComposeInputs,
): void {
  const { s, tx, ty } = p.view;
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.globalAlpha = 1;
  ctx.globalCompositeOperation = 'source-over';
  ctx.clearRect(0, 0, p.W, p.H);
  ctx.setTransform(s, 0, 0, s, tx, ty);
  ctx.fillStyle = PAGE_COLOR;
  ctx.fillRect(0, 0, p.union.W, p.union.H);
  ctx.setTransform(1, 0, 0, 1, 0, 0);

  const mode = p.settings.splitMode;
  if (mode === 'split-h') {
    const x = dividerDevice(p.splitPercent, tx, p.union.W, s, p.W);
    drawClipped(ctx, layerA, p.opacityA, [0, 0, x, p.H]);
    drawClipped(ctx, layerB, p.opacityB, [x, 0, p.W - x, p.H]);
  } else if (mode === 'split-v') {
    const y = dividerDevice(p.splitPercent, ty, p.union.H, s, p.H);
    drawClipped(ctx, layerA, p.opacityA, [0, 0, p.W, y]);
    drawClipped(ctx, layerB, p.opacityB, [0, y, p.W, p.H - y]);
  } else {
    const aOnTop = p.settings.orderAOnTop;
    const upperComposite: GlobalCompositeOperation = p.settings.blendMode === 'normal' ? 'source-over' : 'multiply';
    drawLayer(ctx, aOnTop ? layerB : layerA, aOnTop ? p.opacityB : p.opacityA, 'source-over');
    drawLayer(ctx, aOnTop ? layerA : layerB, aOnTop ? p.opacityA : p.opacityB, upperComposite);
  }
  ctx.globalAlpha = 1;
  ctx.globalCompositeOperation = 'source-over';
}
