// When and how the canvas loads its sheet: in one piece when a sheet is first shown, spread over
// animation frames when the shown sheet is reloaded (another level of detail, a layer change), and at a
// tolerance that follows the zoom.

import { DrawBatcher, type DisplayList } from './drawBatcher';
import { decodeGeomBin, openGeomBin, type GeomBinStream } from './geomBin';
import { INITIAL_TOLERANCE, needsReload, targetTolerance } from './levelOfDetail';
import type { GeomPrimitive, PageGeometry } from './pageGeometry';

/** What the loader needs from the back-end and the canvas. */
export interface SheetLoaderHost {
  /** The sheet's geomBin bytes; `data` is absent or empty on failure. */
  fetchGeometry(docId: string, page: number, tolerance: number): Promise<{ success: boolean; data?: unknown }>;
  makeBatcher(): DrawBatcher;
  nextFrame(cb: () => void): void;
  now(): number;
  /** The current scale and pixel ratio of the view. */
  scale(): { s: number; dpr: number };
  isInteracting(): boolean;
  fit(): void;
  requestPaint(): void;
  invalidateSnapshot(): void;
  /** Clears the canvas: no drawing. */
  clear(): void;
  /** A sheet became the shown one (null: none), loaded under key. Pictures, fonts and the snap index follow it. */
  sheetShown(sheet: PageGeometry | null, key: ReloadKey | null): void;
  /** The shown document changed: its pictures, fonts and highlights go. */
  releaseDocument(): void;
  /** A decoding failure: the load is abandoned, the drawing on screen stays. */
  reportError(message: string): void;
  /**
   * Timings, in the clock of `now`: "decode" spans decoding and batching of a sheet loaded in one
   * piece; "shown" starts at that load's request and ends when the sheet became the shown one.
   */
  timing(name: 'decode' | 'shown', start: number, end: number): void;
}

export interface ReloadKey {
  docId: string;
  page: number;
  documentVersion: number;
  layerVersion: number;
}

/** Primitives between two looks at the clock during a progressive decode. */
const CLOCK_EVERY = 32;
/** A progressive slice ends once it has run this long, leaving the frame to zoom and pan. */
const SLICE_MS = 6;
/** Wait after the last zoom step before a level-of-detail reload. */
const LOD_DELAY_MS = 200;
/** Wait before looking again while the user is still zooming or panning. */
const LOD_BUSY_RETRY_MS = 180;

function keyText(k: ReloadKey): string {
  return JSON.stringify([k.docId, k.page, k.documentVersion, k.layerVersion]);
}

function asBytes(data: unknown): ArrayBuffer | ArrayBufferView | null {
  if (data instanceof ArrayBuffer) return data.byteLength > 0 ? data : null;
  if (ArrayBuffer.isView(data)) return data.byteLength > 0 ? data : null;
  if (Array.isArray(data)) return data.length > 0 ? Uint8Array.from(data as number[]) : null;
  return null;
}

export class SheetLoader {
  /** The shown sheet, its display list, and the document and page it belongs to. */
  sheet: PageGeometry | null = null;
  list: DisplayList | null = null;
  shownKey: ReloadKey | null = null;
  /** Tolerance of the last request, in page units. */
  tolerance = INITIAL_TOLERANCE;

  private lastKey: ReloadKey | null = null;
  private lastKeyText = '';
  private generation = 0;
  private lodTimer: ReturnType<typeof setTimeout> | null = null;

  constructor(private readonly host: SheetLoaderHost) {}

  /** Follows the document id and the stores that name the shown sheet. */
  update(key: ReloadKey): void {
    if (key.docId === '') {
      this.lastKey = null;
      this.lastKeyText = '';
      this.show(null, null, null);
      return;
    }
    const text = keyText(key);
    if (text === this.lastKeyText) return;
    const last = this.lastKey;
    if (last !== null && last.docId !== key.docId) this.host.releaseDocument();
    // Only the layer version changed: the drawing stays while the sheet reloads.
    const quiet = last !== null && last.docId === key.docId && last.page === key.page && last.documentVersion === key.documentVersion;
    this.lastKey = key;
    this.lastKeyText = text;
    void this.load(key, quiet);
  }

  /** Called after each wheel zoom: schedules a reload when the view has drifted from the tolerance. */
  checkLevelOfDetail(): void {
    const { s, dpr } = this.host.scale();
    if (!needsReload(targetTolerance(s, dpr), this.tolerance)) return;
    this.cancelLodTimer();
    this.lodTimer = setTimeout(() => this.lodTimerFired(), LOD_DELAY_MS);
  }

  /** Stops timers and any decoding in progress (the canvas is going away). */
  dispose(): void {
    this.cancelLodTimer();
    this.generation++;
  }

  private lodTimerFired(): void {
    this.lodTimer = null;
    if (this.host.isInteracting()) {
      this.lodTimer = setTimeout(() => {
        this.lodTimer = null;
        this.checkLevelOfDetail();
      }, LOD_BUSY_RETRY_MS);
      return;
    }
    const { s, dpr } = this.host.scale();
    this.tolerance = targetTolerance(s, dpr);
    if (this.lastKey !== null) void this.load(this.lastKey, true);
  }

  private cancelLodTimer(): void {
    if (this.lodTimer !== null) clearTimeout(this.lodTimer);
    this.lodTimer = null;
  }

  private async load(key: ReloadKey, quiet: boolean): Promise<void> {
    const text = keyText(key);
    const requested = this.host.now();
    const result = await this.host.fetchGeometry(key.docId, key.page, this.tolerance);
    if (text !== this.lastKeyText) return; // a late answer for another sheet or state
    const bytes = result.success ? asBytes(result.data) : null;
    if (bytes === null) {
      if (!quiet) {
        this.show(null, null, null);
        this.host.clear();
      }
      return;
    }
    if (quiet) this.decodeProgressively(bytes, key, text);
    else this.decodeWhole(bytes, key, requested);
  }

  private decodeWhole(bytes: ArrayBuffer | ArrayBufferView, key: ReloadKey, requested: number): void {
    const start = this.host.now();
    const decoded = decodeGeomBin(bytes);
    if (!decoded.ok) {
      this.host.reportError(decoded.error);
      return;
    }
    const sheet = decoded.value;
    this.generation++;
    const batcher = this.host.makeBatcher();
    for (const p of sheet.prims) batcher.push(p);
    const list = batcher.finish();
    const end = this.host.now();
    this.host.timing('decode', start, end);
    this.host.timing('shown', requested, end);
    this.show(sheet, list, key);
    this.host.invalidateSnapshot();
    this.host.fit();
    this.checkLevelOfDetail();
    this.host.requestPaint();
  }

  private decodeProgressively(bytes: ArrayBuffer | ArrayBufferView, key: ReloadKey, text: string): void {
    const opened = openGeomBin(bytes);
    if (!opened.ok) {
      this.host.reportError(opened.error);
      return;
    }
    const stream = opened.value;
    const gen = ++this.generation;
    const batcher = this.host.makeBatcher();
    const prims: GeomPrimitive[] = [];
    const slice = (): void => {
      if (gen !== this.generation || text !== this.lastKeyText) return;
      if (this.decodeSlice(stream, batcher, prims)) {
        this.host.nextFrame(slice);
        return;
      }
      if (prims.length < stream.total) return; // failed: reported, the drawing stays
      this.show({ width: stream.width, height: stream.height, prims, fonts: stream.fonts }, batcher.finish(), key);
      this.host.requestPaint();
    };
    slice();
  }

  /** Decodes for about one slice; true while primitives remain. */
  private decodeSlice(stream: GeomBinStream, batcher: DrawBatcher, prims: GeomPrimitive[]): boolean {
    const start = this.host.now();
    for (;;) {
      const r = stream.next();
      if (!r.ok) {
        this.host.reportError(r.error);
        return false;
      }
      if (r.value === null) return false;
      prims.push(r.value);
      batcher.push(r.value);
      if (prims.length % CLOCK_EVERY === 0 && this.host.now() - start >= SLICE_MS) return stream.remaining > 0;
    }
  }

  private show(sheet: PageGeometry | null, list: DisplayList | null, key: ReloadKey | null): void {
    this.sheet = sheet;
    this.list = list;
    this.shownKey = key;
    this.host.sheetShown(sheet, key);
  }
}
