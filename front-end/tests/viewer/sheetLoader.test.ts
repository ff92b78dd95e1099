import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DrawBatcher } from '../../src/viewer/drawBatcher';
import { contoursFromPairs, type GeomShape, type PageGeometry } from '../../src/viewer/pageGeometry';
import { SheetLoader, type ReloadKey, type SheetLoaderHost } from '../../src/viewer/sheetLoader';
import { encodeGeomBin } from './geomBinWriter';

const nullPath = () => ({ moveTo() {}, lineTo() {}, closePath() {} });

function sheetOf(count: number, width = 100): PageGeometry {
  const line = (i: number): GeomShape => ({
    t: 'shape',
    sp: contoursFromPairs([[[i, 0], [i, 1]]]),
    fill: null,
    stroke: '#000000',
    sw: 1,
    dash: [],
    bbox: [i, 0, i, 1],
  });
  return { width, height: 50, fonts: [], prims: Array.from({ length: count }, (_, i) => line(i)) };
}

interface Request {
  docId: string;
  page: number;
  tolerance: number;
  answer(r: { success: boolean; data?: unknown }): Promise<void>;
}

/** A canvas stand-in: records what the loader asks of it; answers and frames are released by the test. */
class FakeHost implements SheetLoaderHost {
  requests: Request[] = [];
  frames: (() => void)[] = [];
  events: string[] = [];
  errors: string[] = [];
  shown: (PageGeometry | null)[] = [];
  view = { s: 1, dpr: 1 };
  interacting = false;
  clock = 0;

  fetchGeometry(docId: string, page: number, tolerance: number) {
    return new Promise<{ success: boolean; data?: unknown }>((resolve) => {
      this.requests.push({
        docId,
        page,
        tolerance,
        answer: async (r) => {
          resolve(r);
          await Promise.resolve();
          await Promise.resolve();
        },
      });
    });
  }
  makeBatcher() {
    return new DrawBatcher(nullPath);
  }
  nextFrame(cb: () => void) {
    this.frames.push(cb);
  }
  now() {
    return (this.clock += 0.1); // every look at the clock costs 0.1 ms
  }
  scale() {
    return this.view;
  }
  isInteracting() {
    return this.interacting;
  }
  fit() {
    this.events.push('fit');
  }
  requestPaint() {
    this.events.push('paint');
  }
  invalidateSnapshot() {
    this.events.push('invalidate');
  }
  clear() {
    this.events.push('clear');
  }
  sheetShown(sheet: PageGeometry | null) {
    this.shown.push(sheet);
  }
  releaseDocument() {
    this.events.push('release');
  }
  reportError(message: string) {
    this.errors.push(message);
  }
  timing() {}
  runFrames() {
    let n = 0;
    while (this.frames.length > 0) {
      this.frames.shift()!();
      n++;
    }
    return n;
  }
  last() {
    return this.requests[this.requests.length - 1];
  }
}

const key = (o: Partial<ReloadKey> = {}): ReloadKey => ({ docId: 'd1', page: 0, documentVersion: 0, layerVersion: 0, ...o });
const ok = (g: PageGeometry) => ({ success: true, data: encodeGeomBin(g) });

describe('SheetLoader', () => {
  let host: FakeHost;
  let loader: SheetLoader;
  beforeEach(() => {
    vi.useFakeTimers();
    host = new FakeHost();
    loader = new SheetLoader(host);
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  async function showFirst(g = sheetOf(3)) {
    loader.update(key());
    await host.last().answer(ok(g));
    host.events = [];
    return g;
  }

  it('loads a first sheet in one piece at tolerance 0.5, fits it and paints', async () => {
    loader.update(key());
    expect(host.requests.map((r) => [r.docId, r.page, r.tolerance])).toEqual([['d1', 0, 0.5]]);
    const g = sheetOf(3);
    await host.last().answer(ok(g));
    expect(loader.sheet).toEqual(g);
    expect(loader.list?.ops).toHaveLength(1);
    expect(host.events).toEqual(['invalidate', 'fit', 'paint']);
    expect(host.shown).toEqual([g]);
  });

  it('does nothing when the key has not changed', async () => {
    await showFirst();
    loader.update(key());
    expect(host.requests).toHaveLength(1);
  });

  it('reloads the same sheet progressively over several frames after a layer change, without moving the view', async () => {
    await showFirst();
    const before = loader.list;
    loader.update(key({ layerVersion: 1 }));
    const big = sheetOf(5000);
    await host.last().answer(ok(big));
    expect(loader.list).toBe(before); // the old drawing stays meanwhile
    const frames = host.runFrames();
    expect(frames).toBeGreaterThan(1);
    expect(loader.sheet?.prims).toHaveLength(5000);
    expect(loader.list?.ops).toHaveLength(2); // 10000 points: two entries
    expect(host.events).toEqual(['paint']);
  });

  it.each([
    ['another sheet', key({ page: 1 })],
    ['another document version (the first sheet removed)', key({ documentVersion: 1 })],
  ])('loads %s in one piece and fits it', async (_name, next) => {
    await showFirst();
    loader.update(next);
    await host.last().answer(ok(sheetOf(2)));
    expect(host.events).toEqual(['invalidate', 'fit', 'paint']);
    expect(host.events).not.toContain('release');
  });

  it('releases the previous document when another one is shown, and forgets the sheet when none is', async () => {
    await showFirst();
    loader.update(key({ docId: 'd2' }));
    expect(host.events).toEqual(['release']);
    loader.update(key({ docId: '' }));
    expect(loader.sheet).toBeNull();
    expect(host.shown.at(-1)).toBeNull();
  });

  it('drops an answer that arrives after the user has moved to another sheet', async () => {
    await showFirst();
    host.view = { s: 0.05, dpr: 1 };
    loader.checkLevelOfDetail();
    vi.advanceTimersByTime(200);
    const lod = host.last();
    loader.update(key({ page: 1 }));
    const second = host.last();
    await lod.answer(ok(sheetOf(9)));
    host.runFrames();
    expect(loader.sheet?.prims).toHaveLength(3);
    expect(loader.shownKey).toMatchObject({ docId: 'd1', page: 0 });
    await second.answer(ok(sheetOf(2)));
    expect(loader.sheet?.prims).toHaveLength(2);
    expect(loader.shownKey).toMatchObject({ docId: 'd1', page: 1 }); // paints name the sheet they draw
  });

  it('stops a progressive decode when a sheet is then loaded in one piece', async () => {
    await showFirst();
    loader.update(key({ layerVersion: 1 }));
    await host.last().answer(ok(sheetOf(5000)));
    expect(host.frames.length).toBe(1);
    loader.update(key({ page: 1, layerVersion: 1 }));
    await host.last().answer(ok(sheetOf(2)));
    host.runFrames();
    expect(loader.sheet?.prims).toHaveLength(2);
  });

  describe('level of detail', () => {
    it('reloads at tolerance 4 200 ms after zooming out to s = 0.05, quietly', async () => {
      await showFirst();
      host.view = { s: 0.05, dpr: 1 };
      loader.checkLevelOfDetail();
      vi.advanceTimersByTime(199);
      expect(host.requests).toHaveLength(1);
      vi.advanceTimersByTime(1);
      expect(host.last()).toMatchObject({ docId: 'd1', page: 0, tolerance: 4 });
      await host.last().answer(ok(sheetOf(4)));
      host.runFrames();
      expect(loader.sheet?.prims).toHaveLength(4);
      expect(host.events).not.toContain('fit');
      expect(loader.tolerance).toBe(4);
    });

    it('waits while the user is still zooming or panning', async () => {
      await showFirst();
      host.view = { s: 0.05, dpr: 1 };
      host.interacting = true;
      loader.checkLevelOfDetail();
      vi.advanceTimersByTime(1000);
      expect(host.requests).toHaveLength(1);
      host.interacting = false;
      vi.advanceTimersByTime(380);
      expect(host.requests).toHaveLength(2);
    });

    it('leaves the tolerance alone for a zoom within a factor of 2.5', async () => {
      await showFirst();
      host.view = { s: 1.9, dpr: 1 };
      loader.checkLevelOfDetail();
      vi.advanceTimersByTime(1000);
      expect(host.requests).toHaveLength(1);
    });
  });

  describe('failures', () => {
    it('leaves the canvas empty when the first load fails', async () => {
      loader.update(key());
      await host.last().answer({ success: false });
      expect(loader.sheet).toBeNull();
      expect(host.events).toEqual(['clear']);
    });

    it('keeps the drawing when a quiet reload fails or answers no bytes', async () => {
      const g = await showFirst();
      loader.update(key({ layerVersion: 1 }));
      await host.last().answer({ success: false });
      loader.update(key({ layerVersion: 2 }));
      await host.last().answer({ success: true, data: new Uint8Array(0) });
      expect(loader.sheet).toEqual(g);
      expect(host.events).toEqual([]);
    });

    it.each([
      ['first load', key({ page: 1 })],
      ['quiet reload', key({ layerVersion: 1 })],
    ])('reports a corrupt or truncated buffer on a %s and keeps the drawing', async (_name, next) => {
      const g = await showFirst();
      const list = loader.list;
      loader.update(next);
      const bytes = encodeGeomBin(sheetOf(100));
      await host.last().answer({ success: true, data: bytes.subarray(0, bytes.length - 3) });
      host.runFrames();
      expect(host.errors).toEqual(['geomBin: buffer truncado']);
      expect(loader.sheet).toEqual(g);
      expect(loader.list).toBe(list);
      expect(host.events).toEqual([]);
    });
  });
});
