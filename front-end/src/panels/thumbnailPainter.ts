// The page's side of the thumbnail worker: sheets' geomBin bytes go to it, bitmaps come back. The
// programs of fonts named by family alone go with the first sheet of the document that names them.
import type { FontPrograms, SheetRef } from '../viewer/fontPrograms';
import { openGeomBin } from '../viewer/geomBin';
import type { PixelBox } from '../viewer/thumbnailPaint';
import type { DrawnThumbnail } from './thumbnailQueue';

/** A font program by family, for the worker to keep for the document. */
export interface FontProgram {
  fam: string;
  program: ArrayBuffer;
}

export type ThumbnailRequest =
  | { kind: 'draw'; id: number; bytes: ArrayBuffer; box: PixelBox; programs: FontProgram[] }
  | { kind: 'forget' };

export type ThumbnailAnswer = DrawnThumbnail<ImageBitmap> & { id: number };

export class ThumbnailPainter {
  private worker: Worker | null = null;
  private nextId = 1;
  private readonly waiting = new Map<number, (drawn: DrawnThumbnail<ImageBitmap>) => void>();
  /** The document whose programs the worker holds, and their families. */
  private docId = '';
  private readonly sent = new Set<string>();
  private disposed = false;

  constructor(private readonly fonts: FontPrograms) {}

  /** Draws the sheet to fit the box; the bytes are handed over to the worker. */
  async draw(bytes: ArrayBuffer, box: PixelBox, sheet: SheetRef): Promise<DrawnThumbnail<ImageBitmap>> {
    const programs = await this.programsFor(bytes, sheet);
    // Gone while the programs came: no worker is started again.
    if (this.disposed) return { ok: false };
    const id = this.nextId++;
    const drawn = new Promise<DrawnThumbnail<ImageBitmap>>((done) => this.waiting.set(id, done));
    this.send({ kind: 'draw', id, bytes, box, programs }, [bytes]);
    return drawn;
  }

  /** Another document: the fonts the worker loaded for the last one go. */
  forgetDocument(): void {
    this.sent.clear();
    if (this.worker !== null) this.send({ kind: 'forget' }, []);
  }

  /** The programs of the sheet's fonts named by family that the worker does not hold yet. */
  private async programsFor(bytes: ArrayBuffer, sheet: SheetRef): Promise<FontProgram[]> {
    if (sheet.docId !== this.docId) {
      this.docId = sheet.docId;
      this.sent.clear();
    }
    const opened = openGeomBin(bytes);
    if (!opened.ok) return []; // the worker reports the sheet as not drawn
    const wanted = opened.value.fonts.filter((f) => f.url === '' && !this.sent.has(f.fam));
    const programs = await Promise.all(wanted.map(async (f) => ({ fam: f.fam, program: await this.fonts.program(sheet, f.fam) })));
    const found = programs.filter((p): p is FontProgram => p.program !== null);
    if (sheet.docId === this.docId) for (const p of found) this.sent.add(p.fam);
    return found;
  }

  dispose(): void {
    this.disposed = true;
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
