// Font faces of the shown document: a font named by family alone is fetched once per document and
// shared with the thumbnails; one that brings its data URL (an older payload, the compare view's JSON)
// is loaded from it; texts are drawn in the family the face was registered under.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { CommandResult } from '../../src/services/ipc/commandResult';
import { DrawBatcher } from '../../src/viewer/drawBatcher';
import { FontPrograms } from '../../src/viewer/fontPrograms';
import { decodeGeomBin } from '../../src/viewer/geomBin';
import { paintTexts } from '../../src/viewer/paintSheet';
import type { GeomFont, PageGeometry } from '../../src/viewer/pageGeometry';
import { SheetResources } from '../../src/viewer/sheetResources';

class FakeFontFace {
  constructor(
    readonly family: string,
    readonly source: string | ArrayBuffer,
  ) {}
  load(): Promise<this> {
    return Promise.resolve(this);
  }
}

const registered = new Set<FakeFontFace>();

beforeEach(() => {
  registered.clear();
  vi.stubGlobal('FontFace', FakeFontFace);
  vi.stubGlobal('Image', class {});
  vi.stubGlobal('document', { fonts: { add: (f: FakeFontFace) => registered.add(f), delete: (f: FakeFontFace) => registered.delete(f) } });
});
afterEach(() => vi.unstubAllGlobals());

function program(seed: number): ArrayBuffer {
  return Uint8Array.from({ length: 64 }, (_, i) => (i * 7 + seed) & 0xff).buffer;
}

/** A back-end stand-in that answers every family with its program and counts the calls. */
function backEnd() {
  const calls: string[] = [];
  const programs = new Map([
    ['vfont-aaaaaaaa', program(1)],
    ['vfont-bbbbbbbb', program(2)],
  ]);
  const fetchFont = (docId: string, page: number, family: string): Promise<CommandResult<ArrayBuffer>> => {
    calls.push(`${docId}/${page}/${family}`);
    const data = programs.get(family);
    return Promise.resolve(data ? { success: true, data, timestamp: new Date() } : { success: false, error: 'Fonte', timestamp: new Date() });
  };
  return { calls, fonts: new FontPrograms(fetchFont) };
}

function sheetNaming(...fonts: GeomFont[]): PageGeometry {
  return { width: 100, height: 100, prims: [], fonts };
}

const settle = () => new Promise((done) => setTimeout(done, 0));

function faces(): [string, number[] | string][] {
  return [...registered].map((f) => [f.family, typeof f.source === 'string' ? f.source : [...new Uint8Array(f.source)]]);
}

describe('SheetResources fonts', () => {
  it('fetches each font named by family once per document, for the canvas and the thumbnails alike', async () => {
    const { calls, fonts } = backEnd();
    const changed = vi.fn();
    const resources = new SheetResources(changed, fonts);
    resources.load(sheetNaming({ fam: 'vfont-aaaaaaaa', url: '' }), { docId: 'd1', page: 0 });
    resources.load(sheetNaming({ fam: 'vfont-aaaaaaaa', url: '' }, { fam: 'vfont-bbbbbbbb', url: '' }), { docId: 'd1', page: 1 });
    await settle();
    expect(calls).toEqual(['d1/0/vfont-aaaaaaaa', 'd1/1/vfont-bbbbbbbb']);
    expect(faces()).toEqual([
      ['vfont-aaaaaaaa', [...new Uint8Array(program(1))]],
      ['vfont-bbbbbbbb', [...new Uint8Array(program(2))]],
    ]);
    expect(changed).toHaveBeenCalledTimes(2);

    // The thumbnails ask the same store: nothing goes to the back-end again.
    expect(await fonts.program({ docId: 'd1', page: 2 }, 'vfont-bbbbbbbb')).toBe(await fonts.program({ docId: 'd1', page: 1 }, 'vfont-bbbbbbbb'));
    expect(calls).toHaveLength(2);

    // Another document has its own fonts, though their families be the same.
    resources.release();
    expect(registered.size).toBe(0);
    resources.load(sheetNaming({ fam: 'vfont-aaaaaaaa', url: '' }), { docId: 'd2', page: 3 });
    await settle();
    expect(calls).toEqual(['d1/0/vfont-aaaaaaaa', 'd1/1/vfont-bbbbbbbb', 'd2/3/vfont-aaaaaaaa']);
    expect(faces().map(([family]) => family)).toEqual(['vfont-aaaaaaaa']);
  });

  it('loads a font that brings its data URL from it, without asking the back-end', async () => {
    const { calls, fonts } = backEnd();
    const resources = new SheetResources(() => {}, fonts);
    resources.load(sheetNaming({ fam: 'vfont-cccccccc', url: 'data:font/ttf;base64,AAEAAA==' }), { docId: 'd1', page: 0 });
    // The compare view's sheets carry their data URLs and name no sheet.
    new SheetResources(() => {}).load(sheetNaming({ fam: 'vfont-dddddddd', url: 'data:font/otf;base64,AA==' }));
    await settle();
    expect(calls).toEqual([]);
    expect(faces()).toEqual([
      ['vfont-cccccccc', 'url(data:font/ttf;base64,AAEAAA==)'],
      ['vfont-dddddddd', 'url(data:font/otf;base64,AA==)'],
    ]);
  });

  it('leaves a font the back-end does not give, or one loading when the document goes, unregistered', async () => {
    const { calls, fonts } = backEnd();
    const resources = new SheetResources(() => {}, fonts);
    resources.load(sheetNaming({ fam: 'vfont-00000000', url: '' }), { docId: 'd1', page: 0 });
    resources.load(sheetNaming({ fam: 'vfont-aaaaaaaa', url: '' }), { docId: 'd1', page: 0 });
    resources.release();
    await settle();
    expect(calls).toHaveLength(2);
    expect(registered.size).toBe(0);
  });

  it('draws the texts of the shared fixture in the family its face was registered under', async () => {
    const fixture = JSON.parse(readFileSync(resolve(import.meta.dirname, '../../../tools/fixtures/geom_bin_clips.json'), 'utf8')) as { geomBin: string };
    const decoded = decodeGeomBin(Uint8Array.from(fixture.geomBin.match(/../g)!.map((h) => parseInt(h, 16))));
    if (!decoded.ok) throw new Error(decoded.error);
    const sheet = decoded.value;
    const byFamily = sheet.fonts.filter((f) => f.url === '').map((f) => f.fam);
    expect(byFamily).toEqual(['vfont-5e6f7a8b']);

    const calls: string[] = [];
    const fonts = new FontPrograms((docId, page, family) => {
      calls.push(family);
      return Promise.resolve({ success: true, data: program(3), timestamp: new Date() });
    });
    new SheetResources(() => {}, fonts).load(sheet, { docId: 'd1', page: 0 });
    await settle();
    expect(calls).toEqual(byFamily);
    expect(faces().map(([family]) => family).sort()).toEqual(['vfont-1a2b3c4d', 'vfont-5e6f7a8b']);

    const batcher = new DrawBatcher(() => ({ moveTo() {}, lineTo() {}, closePath() {} }));
    for (const p of sheet.prims) batcher.push(p);
    const drawnIn: string[] = [];
    const ctx = new Proxy(
      { font: '', textRendering: 'auto', fillText(text: string) { drawnIn.push(`${text}: ${ctx.font}`); }, measureText: () => ({ width: 1 }) },
      { get: (target, key) => (key in target ? target[key as keyof typeof target] : () => {}) },
    );
    paintTexts(ctx as unknown as CanvasRenderingContext2D, batcher.finish(), [0, 0, 1000, 1000], 1);
    expect(drawnIn).toContain('Só família: 8px "vfont-5e6f7a8b"');
  });
});
