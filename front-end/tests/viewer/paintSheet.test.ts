import { describe, expect, it } from 'vitest';
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { DrawBatcher, type PathSink } from '../../src/viewer/drawBatcher';
import { contoursFromPairs, type BBox, type GeomClip, type GeomClipEnd, type GeomPrimitive, type GeomShape, type GeomText } from '../../src/viewer/pageGeometry';
import { canvasFont, highlightRects, paintSheet, searchTerm, type HighlightCache, type Picture } from '../../src/viewer/paintSheet';

class NamedPath implements PathSink {
  constructor(readonly name: string) {}
  moveTo() {}
  lineTo() {}
  closePath() {}
}

/** The part of a surface's state that save and restore keep. */
interface SavedState {
  clips: string[];
  dash: number[];
}

/**
 * Records the drawing calls a paint makes, with the state each one saw: a call made under clips ends
 * with them, outermost first.
 */
class FakeContext {
  log: string[] = [];
  /** The dash pattern in force at each stroke. */
  strokeDashes: string[] = [];
  fillStyle = '';
  strokeStyle = '';
  lineWidth = 1;
  font = '';
  textBaseline = '';
  imageSmoothingEnabled = false;
  textRendering = 'auto';
  private state: SavedState = { clips: [], dash: [] };
  private saved: SavedState[] = [];
  private record(line: string) {
    this.log.push(this.state.clips.length ? `${line} in ${this.state.clips.join(' ')}` : line);
  }
  setTransform(...m: number[]) {
    this.log.push(`setTransform ${m.join(',')}`);
  }
  transform(...m: number[]) {
    this.log.push(`transform ${m.join(',')}`);
  }
  clearRect(...r: number[]) {
    this.log.push(`clearRect ${r.join(',')}`);
  }
  fillRect(...r: number[]) {
    this.record(`fillRect ${this.fillStyle} ${r.map((v) => +v.toFixed(3)).join(',')}`);
  }
  fill(p: NamedPath, rule: string) {
    this.record(`fill ${p.name} ${this.fillStyle} ${rule}`);
  }
  stroke(p: NamedPath) {
    this.record(`stroke ${p.name} ${this.strokeStyle} ${this.lineWidth}`);
    this.strokeDashes.push(this.state.dash.join(','));
  }
  clip(p: NamedPath, rule: string) {
    this.state.clips.push(`${p.name}:${rule}`);
  }
  setLineDash(d: number[]) {
    this.log.push(`dash ${d.join(',')}`);
    this.state.dash = d;
  }
  save() {
    this.saved.push({ clips: [...this.state.clips], dash: this.state.dash });
  }
  restore() {
    this.state = this.saved.pop() ?? this.state;
  }
  translate() {}
  rotate(a: number) {
    this.log.push(`rotate ${a}`);
  }
  drawImage(_img: unknown, ...r: number[]) {
    this.record(`drawImage ${r.join(',')} smooth=${this.imageSmoothingEnabled}`);
  }
  measureText(s: string) {
    return { width: s.length * 10 };
  }
  fillText(s: string) {
    this.record(`fillText ${s} ${this.fillStyle} ${this.font}`);
  }
  /** Whether every save was matched by a restore. */
  balanced(): boolean {
    return this.saved.length === 0;
  }
}

function build(prims: GeomPrimitive[]) {
  let n = 0;
  const b = new DrawBatcher(() => new NamedPath(`p${n++}`));
  for (const p of prims) b.push(p);
  return b.finish();
}

const shape = (o: Partial<GeomShape>): GeomShape => ({
  t: 'shape',
  sp: contoursFromPairs([[[0, 0], [1, 1]]]),
  fill: null,
  stroke: '#000000',
  sw: 0.2,
  dash: [],
  bbox: [0, 0, 1, 1],
  ...o,
});
const text = (o: Partial<GeomText>): GeomText => ({ t: 'text', x: 10, y: 10, s: 'T', fs: 2, fill: '#111111', fam: 'F', rot: 0, ...o });

function paintWith(prims: GeomPrimitive[], opts: { s?: number; term?: string; pictures?: Record<string, Picture>; highlights?: HighlightCache } = {}) {
  const ctx = new FakeContext();
  paintSheet(ctx as unknown as CanvasRenderingContext2D, {
    W: 200,
    H: 100,
    view: { s: opts.s ?? 2, tx: 0, ty: 0 },
    sheet: { width: 100, height: 50 },
    list: build(prims),
    term: opts.term ?? '',
    pictureFor: (url) => opts.pictures?.[url],
    highlights: opts.highlights ?? new Map(),
  });
  return ctx;
}

function paint(...args: Parameters<typeof paintWith>) {
  return paintWith(...args).log;
}

const clip = (bbox: BBox, eo = false): GeomClip => ({
  t: 'clip',
  sp: contoursFromPairs([[[bbox[0], bbox[1]], [bbox[2], bbox[1]], [bbox[2], bbox[3]]]]),
  bbox,
  ...(eo ? { eo: true } : {}),
});
const clipEnd: GeomClipEnd = { t: 'clipEnd' };

describe('paintSheet', () => {
  it('paints only the white page for a sheet without primitives', () => {
    expect(paint([])).toEqual([
      'setTransform 1,0,0,1,0,0',
      'clearRect 0,0,200,100',
      'setTransform 2,0,0,2,0,0',
      'fillRect #ffffff 0,0,100,50',
      'dash ',
      'dash ',
    ]);
  });

  it('paints a stroke at least one device pixel wide, and fills with the shape\'s rule', () => {
    const ring = contoursFromPairs([[[0, 0], [4, 0], [4, 4], [0, 4]], [[1, 1], [2, 1], [2, 2], [1, 2]]]);
    const log = paint([
      shape({ sw: 0.2 }),
      shape({ fill: '#00ff00', stroke: null, bbox: [5, 5, 6, 6] }),
      shape({ sp: ring, fill: '#0000ff', eo: true, stroke: null, bbox: [0, 0, 4, 4] }),
    ]);
    expect(log).toContain('stroke p0 #000000 0.5');
    expect(log).toContain('fill p1 #00ff00 nonzero');
    expect(log).toContain('fill p2 #0000ff evenodd');
  });

  it('skips entries whose box lies wholly outside the view, and keeps those touching it', () => {
    // The view shows page x 0..100, y 0..50 at s = 2.
    const log = paint([
      shape({ stroke: '#000001', bbox: [100.5, 0, 120, 10] }),
      shape({ stroke: '#000002', bbox: [-20, -20, -0.5, 10] }),
      shape({ stroke: '#000003', bbox: [-20, 50, 0, 60] }),
      shape({ stroke: '#000004', bbox: [0, 50.01, 10, 60] }),
    ]);
    expect(log.filter((l) => l.startsWith('stroke'))).toEqual(['stroke p2 #000003 0.5']);
  });

  it('sets the dash pattern only when it changes', () => {
    const log = paint([
      shape({ stroke: '#000001', dash: [2, 1] }),
      shape({ stroke: '#000002', dash: [2, 1] }),
      shape({ stroke: '#000003' }),
    ]);
    expect(log.filter((l) => l.startsWith('dash') || l.startsWith('stroke'))).toEqual([
      'dash ',
      'dash 2,1',
      'stroke p0 #000001 0.5',
      'stroke p1 #000002 0.5',
      'dash ',
      'stroke p2 #000003 0.5',
      'dash ',
    ]);
  });

  it('draws a picture into the unit square under its matrix only once it has loaded', () => {
    const img = (url: string, e = 1): GeomPrimitive => ({ t: 'image', url, m: [10, 0, 0, 5, e, 2], bbox: [1, 2, 11, 7] });
    const log = paint([img('ready'), img('loading'), img('broken'), img('unknown'), img('bitmap', 3), img('emptyBitmap')], {
      pictures: {
        ready: { complete: true, naturalWidth: 4 },
        loading: { complete: false, naturalWidth: 0 },
        broken: { complete: true, naturalWidth: 0 },
        bitmap: { width: 4 },
        emptyBitmap: { width: 0 },
      },
    });
    expect(log.filter((l) => /Image|transform /.test(l))).toEqual([
      'transform 10,0,0,5,1,2',
      'drawImage 0,0,1,1 smooth=true',
      'transform 10,0,0,5,3,2',
      'drawImage 0,0,1,1 smooth=true',
    ]);
  });

  it('paints texts above every shape, skipping those under one device pixel high or far outside the view', () => {
    const log = paint(
      [
        text({ s: 'first', rot: 0.5 }),
        shape({}),
        text({ s: 'tiny', fs: 0.5 }),
        text({ s: 'near', x: -70, fs: 2 }), // 70 units left of the view: within 40 x 2
        text({ s: 'far', x: -90, fs: 2 }),
      ],
      { s: 1.5 },
    );
    expect(log.filter((l) => /^(fillText|stroke|rotate)/.test(l))).toEqual([
      'stroke p0 #000000 0.6666666666666666',
      'rotate 0.5',
      'fillText first #111111 2px "F"',
      'fillText near #111111 2px "F"',
    ]);
    expect(paint([text({ s: 'tiny', fs: 0.5 })], { s: 2 })).toContain('fillText tiny #111111 0.5px "F"');
  });

  it('paints what a clip holds under it, nested clips together, and texts under the clips they were drawn in', () => {
    const ctx = paintWith([
      clip([0, 0, 50, 40]),
      shape({ stroke: '#00000a' }),
      clip([5, 5, 30, 30], true),
      text({ s: 'inner' }),
      shape({ stroke: '#00000b', fill: '#ff0000' }),
      clipEnd,
      text({ s: 'outer' }),
      shape({ stroke: '#00000c' }),
      clipEnd,
      shape({ stroke: '#00000d' }),
      text({ s: 'free' }),
    ]);
    expect(ctx.log.filter((l) => /^(fill |stroke|fillText)/.test(l))).toEqual([
      'stroke p1 #00000a 0.5 in p0:nonzero',
      'fill p3 #ff0000 nonzero in p0:nonzero p2:evenodd',
      'stroke p4 #00000b 0.5 in p0:nonzero p2:evenodd',
      'stroke p5 #00000c 0.5 in p0:nonzero',
      'stroke p6 #00000d 0.5',
      'fillText inner #111111 2px "F" in p0:nonzero p2:evenodd',
      'fillText outer #111111 2px "F" in p0:nonzero',
      'fillText free #111111 2px "F"',
    ]);
    expect(ctx.balanced()).toBe(true);
  });

  it('passes over what a clip holds when the clip misses the view, and culls content under a clip by its own box', () => {
    // The view shows page x 0..100, y 0..50 at s = 2.
    const log = paint([
      clip([120, 0, 150, 40]),
      shape({ stroke: '#000001' }),
      text({ s: 'hidden' }),
      clipEnd,
      clip([-10, -10, 300, 300]),
      shape({ stroke: '#000002', bbox: [200, 0, 210, 10] }),
      shape({ stroke: '#000003' }),
      text({ s: 'shown' }),
      clipEnd,
    ]);
    expect(log.filter((l) => /^(stroke|fillText)/.test(l))).toEqual([
      'stroke p4 #000003 0.5 in p2:nonzero',
      'fillText shown #111111 2px "F" in p2:nonzero',
    ]);
  });

  it('brings back the dash pattern of before a clip once it ends', () => {
    const ctx = paintWith([
      clip([0, 0, 50, 40]),
      shape({ stroke: '#000001', dash: [2, 1] }),
      clipEnd,
      shape({ stroke: '#000002', dash: [2, 1] }),
      shape({ stroke: '#000003' }),
    ]);
    expect(ctx.strokeDashes).toEqual(['2,1', '2,1', '']);
  });

  it('highlights search hits under the text, measuring once per text and term', () => {
    const cache: HighlightCache = new Map();
    const log = paint([text({ s: 'xaBy', fs: 10 })], { term: searchTerm('  AB '), highlights: cache });
    expect(log.slice(-2)).toEqual(['fillRect rgba(255, 208, 0, 0.5) 10,-8.2,20,10.4', 'fillText xaBy #111111 10px "F"']);
    expect(cache.get('10|F|xaBy')).toEqual([[10, 20]]);
    cache.set('10|F|xaBy', [[0, 1]]);
    expect(paint([text({ s: 'xaBy', fs: 10 })], { term: 'ab', highlights: cache })).toContain(
      'fillRect rgba(255, 208, 0, 0.5) 0,-8.2,1,10.4',
    );
  });
});

describe('highlightRects', () => {
  const measure = (s: string) => s.length;
  it.each([
    ['abab', 'ab', [[0, 2], [2, 2]]],
    ['aaa', 'aa', [[0, 2]]],
    ['Planta', 'x', []],
  ])('finds %s / %s without overlaps', (textValue, term, rects) => {
    expect(highlightRects(textValue, term, measure)).toEqual(rects);
  });
});

describe('canvasFont', () => {
  it.each([
    ['Arial', '12px "Arial"'],
    ['Times New Roman Italic, serif', 'italic 12px "Times New Roman Italic", serif'],
    ["'Segoe UI', Arial , sans-serif", '12px "Segoe UI", "Arial", sans-serif'],
    ['Say "hi"', '12px "Say \\"hi\\""'],
    ['', '12px sans-serif'],
  ])('quotes every family of %s but the generic ones', (fam, font) => {
    expect(canvasFont(12, fam)).toBe(font);
  });

  const styles = JSON.parse(readFileSync(resolve(import.meta.dirname, '../../../tools/fixtures/font_family_styles.json'), 'utf8')) as {
    families: { family: string; bold: boolean; italic: boolean }[];
  };
  it.each(styles.families)('gives $family the weight and slant the back-end reads in it', ({ family, bold, italic }) => {
    const style = `${italic ? 'italic ' : ''}${bold ? 'bold ' : ''}`;
    expect(canvasFont(12, family)).toMatch(new RegExp(`^${style}12px `));
  });
});
