// The page's side of the thumbnail worker: sheets' geomBin bytes go to it, bitmaps come back.
import type { PixelBox } from '../viewer/thumbnailPaint';
import type { DrawnThumbnail } from './thumbnailQueue';

export type ThumbnailRequest = { kind: 'draw'; id: number; bytes: ArrayBuffer; box: PixelBox } | { kind: 'forget' };

export type ThumbnailAnswer = DrawnThumbnail<ImageBitmap> & { id: number };

export class ThumbnailPainter {
  private worker: Worker | null = null;
  private nextId = 1;
  private readonly waiting = new Map<number, (drawn: DrawnThumbnail<ImageBitmap>) => void>();

  /** Draws the sheet to fit the box; the bytes are handed over to the worker. */
  draw(bytes: ArrayBuffer, box: PixelBox): Promise<DrawnThumbnail<ImageBitmap>> {
    const id = this.nextId++;
    const drawn = new Promise<DrawnThumbnail<ImageBitmap>>((done) => this.waiting.set(id, done));
    this.send({ kind: 'draw', id, bytes, box }, [bytes]);
    return drawn;
  }

  /** Another document: the fonts the worker loaded for the last one go. */
  forgetDocument(): void {
    if (this.worker !== null) this.send({ kind: 'forget' }, []);
  }

  dispose(): void {
    this.worker?.terminate();
    this.worker = null;
    this.failAll();
  }

  private send(request: ThumbnailRequest, transfer: Transferable[]): void {
    try {
      this.started().postMessage(request, transfer);
    } catch {
      this.failAll();
    }
  }

  private started(): Worker {
    if (this.worker !== null) return this.worker;
    const worker = new Worker(new URL('./thumbnailWorker.ts', import.meta.url), { type: 'module' });
    worker.onmessage = (event: MessageEvent<ThumbnailAnswer>) => {
      const { id, ...drawn } = event.data;
      const done = this.waiting.get(id);
      this.waiting.delete(id);
      if (done) done(drawn as DrawnThumbnail<ImageBitmap>);
      else if (drawn.ok) drawn.bitmap.close();
    };
    // A worker that cannot run leaves its tiles without a thumbnail, never waiting; the next drawing starts another.
    worker.onerror = () => {
      worker.terminate();
      if (this.worker === worker) this.worker = null;
      this.failAll();
    };
    this.worker = worker;
    return worker;
  }

  private failAll(): void {
    const waiting = [...this.waiting.values()];
    this.waiting.clear();
    for (const done of waiting) done({ ok: false });
  }
}
