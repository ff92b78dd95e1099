// Sheet thumbnails for the grid: fetched a few at a time for the tiles on (or near) the screen only,
// shown as images.
import type { CommandResult } from '../services/ipc/commandResult';

/** Enough to keep the back-end busy without queueing every sheet of a large set at once. */
export const maxThumbnailRequests = 4;

export type ThumbnailState = { kind: 'loading' } | { kind: 'ready'; url: string } | { kind: 'failed' };

export interface ThumbnailDeps {
  fetchSvg(docId: string, position: number): Promise<CommandResult<string>>;
  /** An image address for the SVG text (a blob URL in the page); never markup. */
  makeUrl(svg: string): string;
  revokeUrl(url: string): void;
  /** Called after a tile's state changed; without a position, after every tile was forgotten. */
  changed(position?: number, state?: ThumbnailState): void;
}

export class ThumbnailQueue {
  private docId = '';
  private generation = 0;
  private sheetCount = 0;
  private active = false;
  private inFlight = 0;
  private states = new Map<number, ThumbnailState>();
  private visible = new Set<number>();

  constructor(private readonly deps: ThumbnailDeps) {}

  /**
   * A new document or document version: everything known so far belongs to the old one. Its requests
   * still running no longer count against the new one's, and their answers are dropped.
   */
  reset(docId: string, sheetCount: number): void {
    this.releaseUrls();
    this.generation++;
    this.inFlight = 0;
    this.docId = docId;
    this.sheetCount = sheetCount;
    this.states = new Map();
    this.deps.changed();
    this.pump();
  }

  /** The grid is shown (fetching) or not; entering it again retries the tiles that failed. */
  setActive(active: boolean): void {
    if (active && !this.active) {
      for (const [position, state] of this.states) {
        if (state.kind === 'failed') {
          this.states.delete(position);
          this.deps.changed(position, undefined);
        }
      }
    }
    this.active = active;
    this.pump();
  }

  /** The tiles now on (or near) the screen: the only ones fetched. */
  setVisible(positions: Iterable<number>): void {
    this.visible = new Set(positions);
    this.pump();
  }

  state(position: number): ThumbnailState | undefined {
    return this.states.get(position);
  }

  dispose(): void {
    this.releaseUrls();
    this.generation++;
    this.inFlight = 0;
    this.states = new Map();
    this.active = false;
  }

  private next(): number | null {
    const wanted = (p: number) => p >= 0 && p < this.sheetCount && !this.states.has(p);
    for (const p of [...this.visible].sort((a, b) => a - b)) if (wanted(p)) return p;
    return null;
  }

  private pump(): void {
    if (!this.active || !this.docId) return;
    while (this.inFlight < maxThumbnailRequests) {
      const position = this.next();
      if (position === null) return;
      void this.fetch(position);
    }
  }

  private async fetch(position: number): Promise<void> {
    const generation = this.generation;
    this.inFlight++;
    this.setState(position, { kind: 'loading' });
    const result = await this.deps.fetchSvg(this.docId, position);
    // An answer for another document or version is dropped: the tile may now show another sheet.
    if (generation !== this.generation) return;
    this.inFlight--;
    const svg = result.success ? result.data : undefined;
    this.setState(position, typeof svg === 'string' ? { kind: 'ready', url: this.deps.makeUrl(svg) } : { kind: 'failed' });
    this.pump();
  }

  private setState(position: number, state: ThumbnailState): void {
    this.states.set(position, state);
    this.deps.changed(position, state);
  }

  private releaseUrls(): void {
    for (const state of this.states.values()) if (state.kind === 'ready') this.deps.revokeUrl(state.url);
  }
}
