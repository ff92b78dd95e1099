import { describe, expect, it } from 'vitest';
import { keptThumbnails, maxThumbnailRequests, ThumbnailQueue, type DrawnThumbnail } from '../../src/panels/thumbnailQueue';
import type { CommandResult } from '../../src/services/ipc/commandResult';
import { INITIAL_TOLERANCE } from '../../src/viewer/levelOfDetail';
import type { PixelBox } from '../../src/viewer/thumbnailPaint';

class Bitmap {
  closed = false;
  readonly width = 100;
  readonly height = 70;
  constructor(readonly name: string) {}
  close() {
    this.closed = true;
  }
}

const BOX = { width: 100, height: 75 };
/** The sheets drawn: 1000 x 700 page units, so 0.1 device px a unit in the box. */
const SHEET = { width: 1000, height: 700 };

/** A back-end and a worker whose answers wait until the test lets them go. */
function pendingWork() {
  const fetches: { docId: string; position: number; tolerance: number; answer: (r: CommandResult<ArrayBuffer>) => void }[] = [];
  const drawings: { name: string; box: PixelBox; answer: (d: DrawnThumbnail<Bitmap>) => void }[] = [];
  const names = new WeakMap<ArrayBuffer, string>();
  const queue = new ThumbnailQueue<Bitmap>({
    fetchGeometry: (docId, position, tolerance) => new Promise((answer) => fetches.push({ docId, position, tolerance, answer })),
    draw: (bytes, box) => new Promise((answer) => drawings.push({ name: names.get(bytes)!, box, answer })),
    changed: () => {},
  });
  const settle = async () => {
    for (let i = 0; i < 4; i++) await Promise.resolve();
  };
  /** Answers the i-th request waiting, with bytes or with a failure. */
  const fetched = async (i = 0, ok = true) => {
    const [call] = fetches.splice(i, 1);
    const bytes = new ArrayBuffer(8);
    names.set(bytes, `${call.docId}/${call.position}`);
    call.answer(ok ? { success: true, data: bytes, timestamp: new Date() } : { success: false, error: 'x', timestamp: new Date() });
    await settle();
  };
  const drawn = async (ok = true) => {
    const call = drawings.shift()!;
    const bitmap = new Bitmap(call.name);
    call.answer(ok ? { ok: true, bitmap, sheet: SHEET } : { ok: false });
    await settle();
    return bitmap;
  };
  const start = (docId: string, sheets: number, visible: number[]) => {
    queue.setVisible(visible);
    queue.setBox(BOX);
    queue.reset(docId, sheets);
    queue.setActive(true);
  };
  return { queue, fetches, drawings, fetched, drawn, start };
}

const asked = (fetches: { position: number }[]) => fetches.map((f) => f.position);

describe('thumbnail queue', () => {
  it('fetches the tiles on screen four at a time, draws one at a time, then asks at the tolerance of the sheets drawn', async () => {
    const { queue, fetches, drawings, fetched, drawn, start } = pendingWork();
    start('doc-1', 10, [7, 6, 9, 2, 3, 12]);
    expect(maxThumbnailRequests).toBe(4);
    expect(asked(fetches)).toEqual([2, 3, 6, 7]);
    expect(fetches[0].tolerance).toBe(INITIAL_TOLERANCE);
    await fetched(0);
    await fetched(0);
    // One drawing, one waiting for its turn: the bytes waiting count against the requests.
    expect(drawings.map((d) => d.name)).toEqual(['doc-1/2']);
    expect(asked(fetches)).toEqual([6, 7, 9]);
    const bitmap = await drawn();
    expect(queue.state(2)).toEqual({ kind: 'ready', bitmap });
    expect(drawings.map((d) => [d.name, d.box])).toEqual([['doc-1/3', BOX]]);
    queue.setVisible([0]);
    // Half a device pixel at 0.1 px a unit, within the canvas's limit.
    expect(fetches.map((f) => [f.position, f.tolerance])).toEqual([[6, INITIAL_TOLERANCE], [7, INITIAL_TOLERANCE], [9, INITIAL_TOLERANCE], [0, 4]]);
  });

  it('fetches nothing while the list view is shown or before the size of a thumbnail is known', () => {
    const { queue, fetches } = pendingWork();
    queue.setVisible([0]);
    queue.reset('doc-1', 3);
    expect(fetches).toEqual([]);
    queue.setActive(true);
    expect(fetches).toEqual([]);
    queue.setBox(BOX);
    expect(asked(fetches)).toEqual([0]);
  });

  it('drops the work of tiles that left the screen and fetches them again when seen', async () => {
    const { queue, fetches, drawings, fetched, drawn, start } = pendingWork();
    start('doc-1', 10, [0, 1, 2]);
    await fetched(0);
    await fetched(0);
    queue.setVisible([5]);
    // Tile 1 was fetched but not drawn: its bytes go; tile 2's answer is dropped when it comes.
    expect(queue.state(1)).toBeUndefined();
    await fetched(0);
    expect(queue.state(2)).toBeUndefined();
    // The drawing already handed over is kept.
    await drawn();
    expect(queue.state(0)?.kind).toBe('ready');
    expect(drawings).toEqual([]);
    expect(asked(fetches)).toEqual([5]);
    queue.setVisible([1, 2, 5]);
    expect(asked(fetches)).toEqual([5, 1, 2]);
  });

  it('drops answers for an earlier document, releases its thumbnails and does not wait for its work', async () => {
    const { queue, fetches, drawings, fetched, drawn, start } = pendingWork();
    start('doc-1', 5, [0, 1, 2, 3, 4]);
    await fetched(0);
    const old = await drawn();
    await fetched(0);
    queue.reset('doc-2', 5);
    expect(old.closed).toBe(true);
    // The old requests and drawing still running leave the new document its own.
    expect(fetches.map((f) => `${f.docId}/${f.position}`)).toEqual(['doc-1/2', 'doc-1/3', 'doc-1/4', 'doc-2/0', 'doc-2/1', 'doc-2/2', 'doc-2/3']);
    const late = await drawn();
    expect(late.closed).toBe(true);
    await fetched(0);
    expect(queue.state(2)).toEqual({ kind: 'loading' });
    await fetched(2);
    expect(drawings.map((d) => d.name)).toEqual(['doc-2/0']);
    expect((await drawn()).closed).toBe(false);
    expect(queue.state(0)?.kind).toBe('ready');
  });

  it('tries a failed tile again only when the grid is shown again', async () => {
    const { queue, fetches, fetched, drawn, start } = pendingWork();
    start('doc-1', 2, [0, 1]);
    await fetched(0, false);
    await fetched(0);
    await drawn(false);
    expect([queue.state(0), queue.state(1)]).toEqual([{ kind: 'failed' }, { kind: 'failed' }]);
    expect(fetches).toEqual([]);
    queue.setActive(false);
    queue.setActive(true);
    expect(asked(fetches)).toEqual([0, 1]);
  });

  it('draws every thumbnail again for a much larger box, dropping the work begun for the old one', async () => {
    const { queue, fetches, drawings, fetched, drawn, start } = pendingWork();
    start('doc-1', 2, [0, 1]);
    await fetched(0);
    const first = await drawn();
    queue.setBox({ width: 110, height: 80 });
    expect(first.closed).toBe(false);
    queue.setBox({ width: 200, height: 150 });
    expect(first.closed).toBe(true);
    // Tile 1's request for the old box answers late and is dropped.
    expect(asked(fetches)).toEqual([1, 0, 1]);
    await fetched(0);
    expect(drawings).toEqual([]);
    await fetched(0);
    expect(drawings.map((d) => [d.name, d.box])).toEqual([['doc-1/0', { width: 200, height: 150 }]]);
    const again = await drawn();
    expect(queue.state(0)).toEqual({ kind: 'ready', bitmap: again });
  });

  it(`keeps at most ${keptThumbnails} thumbnails, forgetting the oldest off the screen first`, async () => {
    const { queue, fetched, drawn, start } = pendingWork();
    const count = keptThumbnails + 2;
    start('doc-1', count, [0]);
    const bitmaps: Bitmap[] = [];
    for (let p = 0; p < count; p++) {
      queue.setVisible([0, p]);
      await fetched(0);
      bitmaps.push(await drawn());
    }
    expect(bitmaps.filter((b) => b.closed).map((b) => b.name)).toEqual(['doc-1/1', 'doc-1/2']);
    expect(queue.state(0)?.kind).toBe('ready');
  });
});
