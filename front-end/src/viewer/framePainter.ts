// One paint per animation frame for the drawing canvas: a full paint at rest, and while the user zooms
// or pans the last full paint moved and scaled (a snapshot), so a dense sheet stays fluid.
import type { View } from './viewMath';

/** The part of a canvas the painter uses (an HTMLCanvasElement in the browser). */
export interface Surface {
  width: number;
  height: number;
  getContext(kind: '2d'): CanvasRenderingContext2D | null;
}

export interface FramePainterHost {
  canvas(): Surface | null;
  /** The view to paint at, and whether a gesture is running. */
  view(): View;
  interacting(): boolean;
  /** False while there is nothing to draw (no sheet yet). */
  ready(): boolean;
  /** Before every frame that draws: the view stores follow. */
  frameStarting(view: View): void;
  paintFull(ctx: CanvasRenderingContext2D, W: number, H: number): void;
  makeSurface(): Surface;
  requestFrame(callback: () => void): number;
  cancelFrame(id: number): void;
  now(): number;
  /** After a full paint, with its start and end times. */
  painted(start: number, end: number): void;
}

export class FramePainter {
  private frame = 0;
  private snapshot: Surface | null = null;
  private snapshotView: View = { s: 1, tx: 0, ty: 0 };
  private snapshotValid = false;

  constructor(private readonly host: FramePainterHost) {}

  requestPaint(): void {
    if (this.frame !== 0) return;
    this.frame = this.host.requestFrame(() => {
      this.frame = 0;
      this.paintFrame();
    });
  }

  /** The snapshot no longer shows the sheet (a new sheet, a resize): the next frame paints in full. */
  invalidate(): void {
    this.snapshotValid = false;
  }

  dispose(): void {
    if (this.frame !== 0) this.host.cancelFrame(this.frame);
    this.frame = 0;
  }

  paintFrame(): void {
    const canvas = this.host.canvas();
    const ctx = canvas?.getContext('2d');
    if (!canvas || !ctx || !this.host.ready()) return;
    const view = this.host.view();
    this.host.frameStarting(view);
    if (this.host.interacting() && this.snapshotValid && this.snapshot !== null) {
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.clearRect(0, 0, canvas.width, canvas.height);
      const r = view.s / this.snapshotView.s;
      ctx.setTransform(r, 0, 0, r, view.tx - r * this.snapshotView.tx, view.ty - r * this.snapshotView.ty);
      ctx.imageSmoothingEnabled = true;
      ctx.drawImage(this.snapshot as unknown as CanvasImageSource, 0, 0);
      return;
    }
    const start = this.host.now();
    this.host.paintFull(ctx, canvas.width, canvas.height);
    this.takeSnapshot(canvas, view);
    this.host.painted(start, this.host.now());
  }

  private takeSnapshot(canvas: Surface, view: View): void {
    if (canvas.width === 0 || canvas.height === 0) return;
    this.snapshot ??= this.host.makeSurface();
    if (this.snapshot.width !== canvas.width || this.snapshot.height !== canvas.height) {
      this.snapshot.width = canvas.width;
      this.snapshot.height = canvas.height;
    }
    const sctx = this.snapshot.getContext('2d');
    if (!sctx) return;
    sctx.setTransform(1, 0, 0, 1, 0, 0);
    sctx.clearRect(0, 0, this.snapshot.width, this.snapshot.height);
    sctx.drawImage(canvas as unknown as CanvasImageSource, 0, 0);
    this.snapshotView = { ...view };
    this.snapshotValid = true;
  }
}
