import { describe, expect, it } from 'vitest';
import { composeCompare, prepareCompareGeometry, renderCompareLayer } from '../../src/compare/compareLayers';
import { defaultCompareSettings, type CompareSettings } from '../../src/compare/compareState';
import type { PathSink } from '../../src/viewer/drawBatcher';
import { contoursFromPairs, type PageGeometry } from '../../src/viewer/pageGeometry';

class NamedPath implements PathSink {
  static count = 0;
  readonly name = `p${NamedPath.count++}`;
  moveTo() {}
  lineTo() {}
  closePath() {}
}

/** Records drawing calls with the state each one saw. */
class FakeContext {
  log: string[] = [];
  fillStyle = '';
  strokeStyle = '';
  lineWidth = 1;
  font = '';
  textBaseline = '';
  globalAlpha = 1;
  globalCompositeOperation = 'source-over';
  imageSmoothingEnabled = false;
  textRendering = 'auto';
  setTransform() {}
  transform() {}
  clearRect() {}
  save() {}
  restore() {}
  translate() {}
  rotate() {}
  beginPath() {}
  rect(...r: number[]) {
    this.log.push(`clip ${r.map((v) => Math.round(v)).join(',')}`);
  }
  clip() {}
  setLineDash() {}
  fillRect() {
    this.log.push(`ground ${this.fillStyle}`);
  }
  fill(p: NamedPath) {
    this.log.push(`fill ${p.name} ${this.fillStyle}`);
  }
  stroke(p: NamedPath) {
    this.log.push(`stroke ${p.name} ${this.strokeStyle} ${this.lineWidth}`);
  }
  fillText(s: string) {
    this.log.push(`text ${s} ${this.fillStyle} ${this.font}`);
  }
  drawImage(layer: string) {
    this.log.push(`draw ${layer} ${this.globalAlpha} ${this.globalCompositeOperation}`);
  }
}

const sheet: PageGeometry = {
  width: 100,
  height: 100,
  fonts: [],
  prims: [
    { t: 'shape', sp: contoursFromPairs([[[0, 0], [10, 0], [10, 10]]]), fill: '#00ff00', stroke: '#000000', sw: 0, dash: [], bbox: [0, 0, 10, 10] },
    { t: 'shape', sp: contoursFromPairs([[[0, 0], [5, 5]]]), fill: 'none', stroke: null, sw: 0, dash: [], bbox: [0, 0, 5, 5] },
    { t: 'text', x: 5, y: 5, s: 'Corte A', fs: 4, fill: '#333333', fam: 'Times New Roman', rot: 0 },
    { t: 'text', x: 5, y: 5, s: 'oculto', fs: 4, fill: 'none', fam: 'Arial', rot: 0 },
    { t: 'image', url: 'data:image/png;base64,AA', m: [10, 0, 0, 10, 0, 0], bbox: [0, 0, 10, 10] },
    { t: 'image', url: 'data:image/png;base64,AA', m: [10, 0, 0, 10, 20, 0], bbox: [20, 0, 30, 10] },
  ],
};

function render(tint: string | null): string[] {
  const ctx = new FakeContext();
  const prepared = prepareCompareGeometry(sheet, () => new NamedPath());
  renderCompareLayer(ctx as unknown as CanvasRenderingContext2D, prepared, {
    view: { s: 2, tx: 0, ty: 0 },
    W: 400,
    H: 400,
    pictureFor: () => undefined,
    tint,
  });
  return ctx.log;
}

describe('compare layer', () => {
  it('draws in the tint, never painting "none", with the family quoted', () => {
    const log = render('#dc2626');
    expect(log.filter((l) => !l.startsWith('text'))).toEqual([expect.stringMatching(/^fill p\d+ #dc2626$/), expect.stringMatching(/^stroke p\d+ #dc2626 0.5$/)]);
    expect(log.filter((l) => l.startsWith('text'))).toEqual(['text Corte A #dc2626 4px "Times New Roman"']);
  });

  it('keeps the drawing colours without a tint', () => {
    const log = render(null);
    expect(log.some((l) => l.endsWith('#00ff00'))).toBe(true);
    expect(log).toContain('text Corte A #333333 4px "Times New Roman"');
  });

  it('prepares a missing sheet as an empty one', () => {
    const empty = prepareCompareGeometry(undefined);
    expect([empty.width, empty.height, empty.list.ops.length, empty.list.texts.length]).toEqual([0, 0, 0, 0]);
  });
});

function compose(settings: Partial<CompareSettings>, extra: { opacityA?: number; splitPercent?: number } = {}): string[] {
  const ctx = new FakeContext();
  const s: CompareSettings = { ...defaultCompareSettings, ...settings };
  composeCompare(ctx as unknown as CanvasRenderingContext2D, 'A' as unknown as CanvasImageSource, 'B' as unknown as CanvasImageSource, {
    settings: s,
    opacityA: extra.opacityA ?? s.opacityA,
    opacityB: s.opacityB,
    splitPercent: extra.splitPercent ?? s.splitPercent,
    view: { s: 1, tx: 100, ty: 0 },
    W: 1400,
    H: 900,
    union: { W: 1000, H: 700 },
  });
  return ctx.log;
}

describe('composition', () => {
  it.each([
    ['A below, B multiplied on top by default', {}, ['draw A 1 source-over', 'draw B 1 multiply']],
    ['A on top when asked', { orderAOnTop: true, opacityB: 0.5 }, ['draw B 0.5 source-over', 'draw A 1 multiply']],
    ['normal blend', { blendMode: 'normal' as const }, ['draw A 1 source-over', 'draw B 1 source-over']],
  ])('overlays %s', (_, settings, draws) => {
    expect(compose(settings)).toEqual(['ground #ffffff', ...draws]);
  });

  it('splits left and right at 30 % of the page, ignoring blend and order', () => {
    expect(compose({ splitMode: 'split-h', splitPercent: 30, orderAOnTop: true })).toEqual([
      'ground #ffffff',
      'clip 0,0,400,900',
      'draw A 1 source-over',
      'clip 400,0,1000,900',
      'draw B 1 source-over',
    ]);
  });

  it('splits above and below, and uses the live values of a drag', () => {
    expect(compose({ splitMode: 'split-v' }, { opacityA: 0.25, splitPercent: 100 })).toEqual([
      'ground #ffffff',
      'clip 0,0,1400,700',
      'draw A 0.25 source-over',
      'clip 0,700,1400,200',
      'draw B 1 source-over',
    ]);
  });
});
