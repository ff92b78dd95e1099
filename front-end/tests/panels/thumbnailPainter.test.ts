// The page's side of the thumbnail worker: the programs of fonts named by family alone go to the
// worker with the first sheet of the document that names them, taken from the window's one store.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ThumbnailPainter, type ThumbnailRequest } from '../../src/panels/thumbnailPainter';
import { FontPrograms } from '../../src/viewer/fontPrograms';
import type { GeomFont } from '../../src/viewer/pageGeometry';
import { encodeGeomBin } from '../viewer/geomBinWriter';

class FakeWorker {
  static last: FakeWorker | null = null;
  onmessage: ((event: { data: unknown }) => void) | null = null;
  onerror: (() => void) | null = null;
  readonly requests: ThumbnailRequest[] = [];
  constructor() {
    FakeWorker.last = this;
  }
  postMessage(request: ThumbnailRequest) {
    this.requests.push(request);
    if (request.kind === 'draw') queueMicrotask(() => this.onmessage?.({ data: { id: request.id, ok: false } }));
  }
  terminate() {}
}

beforeEach(() => vi.stubGlobal('Worker', FakeWorker));
afterEach(() => vi.unstubAllGlobals());

function sheetBytes(...fonts: GeomFont[]): ArrayBuffer {
  const bytes = encodeGeomBin({ width: 10, height: 10, prims: [], fonts });
  return bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer;
}

const box = { width: 100, height: 80 };

describe('ThumbnailPainter', () => {
  it('sends each program once per document, fetched once for the window', async () => {
    const calls: string[] = [];
    const fonts = new FontPrograms((docId, page, family) => {
      calls.push(`${docId}/${page}/${family}`);
      return Promise.resolve({ success: true, data: new Uint8Array([page + 1, 2, 3]).buffer, timestamp: new Date() });
    });
    // The canvas fetched the first family already.
    await fonts.program({ docId: 'd1', page: 0 }, 'vfont-aaaaaaaa');
    const painter = new ThumbnailPainter(fonts);
    const a = { fam: 'vfont-aaaaaaaa', url: '' };
    const b = { fam: 'vfont-bbbbbbbb', url: '' };
    const inline = { fam: 'vfont-cccccccc', url: 'data:font/ttf;base64,AA==' };
    await painter.draw(sheetBytes(a, inline), box, { docId: 'd1', page: 0 });
    await painter.draw(sheetBytes(a, b), box, { docId: 'd1', page: 1 });
    painter.forgetDocument();
    await painter.draw(sheetBytes(b), box, { docId: 'd2', page: 4 });

    const sent = FakeWorker.last!.requests.map((r) =>
      r.kind === 'draw' ? r.programs.map((p) => `${p.fam}:${[...new Uint8Array(p.program)].join(',')}`) : 'forget',
    );
    expect(sent).toEqual([['vfont-aaaaaaaa:1,2,3'], ['vfont-bbbbbbbb:2,2,3'], 'forget', ['vfont-bbbbbbbb:5,2,3']]);
    expect(calls).toEqual(['d1/0/vfont-aaaaaaaa', 'd1/1/vfont-bbbbbbbb', 'd2/4/vfont-bbbbbbbb']);
  });

  it('starts no worker for a drawing whose programs come after it was disposed', async () => {
    FakeWorker.last = null;
    let answer: (r: { success: boolean; data: ArrayBuffer; timestamp: Date }) => void = () => {};
    const fonts = new FontPrograms(() => new Promise((done) => (answer = done)));
    const painter = new ThumbnailPainter(fonts);
    const drawn = painter.draw(sheetBytes({ fam: 'vfont-aaaaaaaa', url: '' }), box, { docId: 'd1', page: 0 });
    painter.dispose();
    answer({ success: true, data: new Uint8Array([1]).buffer, timestamp: new Date() });
    expect(await drawn).toEqual({ ok: false });
    expect(FakeWorker.last).toBeNull();
  });
});
