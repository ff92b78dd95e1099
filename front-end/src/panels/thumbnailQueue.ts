// Sheet thumbnails for the grid: the geometry of the tiles on the screen fetched a few at a time and
// drawn one at a time off the page's thread; work for tiles that left the screen is dropped.
import type { CommandResult } from '../services/ipc/commandResult';
import { INITIAL_TOLERANCE, targetTolerance } from '../viewer/levelOfDetail';
import type { SheetRef } from '../viewer/fontPrograms';
import type { PixelBox } from '../viewer/thumbnailPaint';

/** Enough to keep the back-end busy without queueing every sheet of a large set at once. */
export const maxThumbnailRequests = 4;
/** Drawings handed over at once: one, so that a tile scrolled away while its turn came is not drawn. */
export const maxThumbnailDrawings = 1;
/** Thumbnails kept at most; beyond them the oldest off the screen are forgotten, and fetched again when seen. */
export const keptThumbnails = 300;
/** A box this much wider or higher, or narrower or lower, than the one the thumbnails were drawn for redraws them. */
const REDRAW_RATIO = 1.25;

/** A drawn thumbnail (an ImageBitmap in the browser). */
export interface ThumbnailBitmap {
  readonly width: number;
  readonly height: number;
  close(): void;
}

export type ThumbnailState<B extends ThumbnailBitmap = ThumbnailBitmap> = { kind: 'loading' } | { kind: 'ready'; bitmap: B } | { kind: 'failed' };

export type DrawnThumbnail<B extends ThumbnailBitmap = ThumbnailBitmap> = { ok: true; bitmap: B; sheet: { width: number; height: number } } | { ok: false };

export interface ThumbnailDeps<B extends ThumbnailBitmap> {
  /** The sheet's geomBin bytes at a simplification tolerance in page units. */
  fetchGeometry(docId: string, position: number, tolerance: number): Promise<CommandResult<ArrayBuffer>>;
  /** Draws the sheet to fit the box of device pixels; the bytes are handed over. */
  draw(bytes: ArrayBuffer, box: PixelBox, sheet: SheetRef): Promise<DrawnThumbnail<B>>;
  /** Called after a tile's state changed; without a position, after every tile was forgotten. */
  changed(position?: number, state?: ThumbnailState<B>): void;
}

function changedMuch(a: PixelBox, b: PixelBox): boolean {
  const ratio = (x: number, y: number) => Math.max(x / y, y / x);
  return ratio(a.width, b.width) > REDRAW_RATIO || ratio(a.height, b.height) > REDRAW_RATIO;
}

export class ThumbnailQueue<B extends ThumbnailBitmap = ThumbnailBitmap> {
  private docId = '';
  private generation = 0;
  private sheetCount = 0;
  private active = false;
  private box: PixelBox | null = null;
  /** Device pixels per page unit of the last sheet drawn: the tolerance the next requests ask for. */
  private scale: number | null = null;
  private inFlight = 0;
  private drawing = 0;
  private states = new Map<number, ThumbnailState<B>>();
  /** Bytes fetched for a tile on the screen, waiting for their drawing. */
  private fetched = new Map<number, ArrayBuffer>();
  /** The work of each tile started last; an answer for an earlier one is dropped. */
  private tokens = new Map<number, number>();
  private nextToken = 1;
  private visible = new Set<number>();

  constructor(private readonly deps: ThumbnailDeps<B>) {}

  /**
   * A new document or document version: everything known so far belongs to the old one. Its work
   * still running no longer counts against the new one's, and its answers are dropped.
   */
  reset(docId: string, sheetCount: number): void {
    this.forgetAll();
    this.docId = docId;
    this.sheetCount = sheetCount;
    this.scale = null;
    this.deps.changed();
    this.pump();
  }

  /** The grid is shown (fetching) or not; entering it again retries the tiles that failed. */
  setActive(active: boolean): void {
    if (active && !this.active) {
      for (const [position, state] of this.states) if (state.kind === 'failed') this.forget(position);
    }
    this.active = active;
    this.pump();
  }

  /** The tiles now on the screen: the only ones fetched and drawn. */
  setVisible(positions: Iterable<number>): void {
    this.visible = new Set(positions);
    this.pump();
  }

  /** The size of a thumbnail in device pixels; nothing is fetched before it is known. */
  setBox(box: PixelBox): void {
    if (this.box !== null && !changedMuch(this.box, box)) return;
    const drawnFor = this.box;
    this.box = box;
    if (drawnFor !== null) {
      for (const [position, state] of this.states) if (state.kind !== 'failed') this.forget(position);
    }
    this.pump();
  }

  state(position: number): ThumbnailState<B> | undefined {
    return this.states.get(position);
  }

  dispose(): void {
    this.forgetAll();
    this.active = false;
  }

  private next(): number | null {
    const wanted = (p: number) => p >= 0 && p < this.sheetCount && !this.states.has(p);
    for (const p of [...this.visible].sort((a, b) => a - b)) if (wanted(p)) return p;
    return null;
  }

  private pump(): void {
    if (!this.active || !this.docId || this.box === null) return;
    for (const position of this.fetched.keys()) if (!this.visible.has(position)) this.forget(position);
    while (this.drawing < maxThumbnailDrawings && this.fetched.size > 0) {
      const [position, bytes] = this.fetched.entries().next().value!;
      this.fetched.delete(position);
      void this.draw(position, bytes, this.box);
    }
    while (this.inFlight + this.fetched.size < maxThumbnailRequests) {
      const position = this.next();
      if (position === null) return;
      void this.fetch(position);
    }
  }

  private async fetch(position: number): Promise<void> {
    const generation = this.generation;
    const token = this.nextToken++;
    this.tokens.set(position, token);
    this.inFlight++;
    this.setState(position, { kind: 'loading' });
    const tolerance = this.scale === null ? INITIAL_TOLERANCE : targetTolerance(this.scale, 1);
    const result = await this.deps.fetchGeometry(this.docId, position, tolerance);
    // An answer for another document or version is dropped: the tile may now show another sheet.
    if (generation !== this.generation) return;
    this.inFlight--;
    if (this.tokens.get(position) === token) {
      const bytes = result.success && result.data instanceof ArrayBuffer && result.data.byteLength > 0 ? result.data : null;
      if (bytes === null) this.setState(position, { kind: 'failed' });
      else if (this.visible.has(position)) this.fetched.set(position, bytes);
      else this.forget(position);
    }
    this.pump();
  }

  private async draw(position: number, bytes: ArrayBuffer, box: PixelBox): Promise<void> {
    const generation = this.generation;
    const token = this.tokens.get(position);
    this.drawing++;
    const drawn = await this.deps.draw(bytes, box, { docId: this.docId, page: position });
    const current = generation === this.generation;
    if (current) this.drawing--;
    if (!current || this.tokens.get(position) !== token) {
      if (drawn.ok) drawn.bitmap.close();
    } else if (drawn.ok) {
      this.scale = Math.min(box.width / drawn.sheet.width, box.height / drawn.sheet.height);
      this.setState(position, { kind: 'ready', bitmap: drawn.bitmap });
      this.keepFew();
    } else {
      this.setState(position, { kind: 'failed' });
    }
    if (current) this.pump();
  }

  /** Forgets the oldest thumbnails off the screen beyond the number kept. */
  private keepFew(): void {
    let ready = 0;
    for (const state of this.states.values()) if (state.kind === 'ready') ready++;
    for (const [position, state] of this.states) {
      if (ready <= keptThumbnails) return;
      if (state.kind !== 'ready' || this.visible.has(position)) continue;
      this.forget(position);
      ready--;
    }
  }

  private setState(position: number, state: ThumbnailState<B>): void {
    this.states.set(position, state);
    this.deps.changed(position, state);
  }

  /** The tile goes back to knowing nothing: its thumbnail released, its work still running dropped. */
  private forget(position: number): void {
    const state = this.states.get(position);
    if (state?.kind === 'ready') state.bitmap.close();
    this.states.delete(position);
    this.fetched.delete(position);
    this.tokens.delete(position);
    if (state !== undefined) this.deps.changed(position, undefined);
  }

  private forgetAll(): void {
    for (const state of this.states.values()) if (state.kind === 'ready') state.bitmap.close();
    this.generation++;
    this.inFlight = 0;
    this.drawing = 0;
    this.states = new Map<number, ThumbnailState<B>>();
    this.fetched = new Map();
    this.tokens = new Map();
  }
}
