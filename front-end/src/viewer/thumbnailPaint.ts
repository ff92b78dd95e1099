// A whole sheet drawn small, as the grid's thumbnails show it: the canvas's batcher and painter at the
// scale that fits the sheet in a box of device pixels.

import { DrawBatcher } from './drawBatcher';
import type { PageGeometry } from './pageGeometry';
import { PAGE_COLOR, paintOps, paintTexts, type Picture } from './paintSheet';

/** A size in device pixels. */
export interface PixelBox {
  width: number;
  height: number;
}

export interface ThumbnailFit extends PixelBox {
  /** Device pixels per page unit. */
  s: number;
}

/** The scale that fits the sheet in the box and the drawing's whole-pixel size at it; null for a sheet without area. */
export function thumbnailFit(sheet: { width: number; height: number }, box: PixelBox): ThumbnailFit | null {
  if (!(sheet.width > 0) || !(sheet.height > 0) || !(box.width >= 1) || !(box.height >= 1)) return null;
  const s = Math.min(box.width / sheet.width, box.height / sheet.height);
  if (!Number.isFinite(s) || s <= 0) return null;
  return { s, width: Math.max(1, Math.round(sheet.width * s)), height: Math.max(1, Math.round(sheet.height * s)) };
}

/** Paints the sheet at scale `s` from the surface's top-left corner: paper, shapes and pictures, then texts. */
export function paintThumbnail(
  ctx: CanvasRenderingContext2D,
  sheet: PageGeometry,
  s: number,
  pictureFor: (url: string) => Picture | undefined,
): void {
  const batcher = new DrawBatcher();
  for (const p of sheet.prims) batcher.push(p);
  const list = batcher.finish();
  ctx.setTransform(s, 0, 0, s, 0, 0);
  ctx.fillStyle = PAGE_COLOR;
  ctx.fillRect(0, 0, sheet.width, sheet.height);
  const rect = [0, 0, sheet.width, sheet.height] as const;
  paintOps(ctx, list, rect, 1 / s, pictureFor);
  paintTexts(ctx, list, rect, s);
}
