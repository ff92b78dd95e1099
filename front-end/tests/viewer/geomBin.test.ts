import { describe, expect, it } from 'vitest';
import { decodeGeomBin, openGeomBin } from '../../src/viewer/geomBin';
import { contoursFromPairs, type GeomPrimitive, type GeomResult, type GeomShape, type PageGeometry } from '../../src/viewer/pageGeometry';
import { ByteWriter, encodeGeomBin, header, primitive } from './geomBinWriter';

function value<T>(r: GeomResult<T>): T {
  if (!r.ok) throw new Error(`unexpected failure: ${r.error}`);
  return r.value;
}

function error<T>(r: GeomResult<T>): string {
  if (r.ok) throw new Error('unexpected success');
  return r.error;
}

// Values exact in 32 bits, so the widened result compares equal.
const sheet: PageGeometry = {
  width: 841.123456789,
  height: 594.000000001,
  fonts: [{ fam: 'Fonte Ç', url: 'data:font/ttf;base64,AAAA' }],
  prims: [
    {
      t: 'shape',
      sp: contoursFromPairs([[[0, 0], [10.5, 0], [10.5, 20.25]], [], [[1, 2]]]),
      fill: '#ff0000',
      stroke: 'rgba(0, 0, 0, 0.5)',
      sw: 0.25,
      dash: [4, 2.5],
      bbox: [0, 0, 10.5, 20.25],
    },
    { t: 'shape', sp: contoursFromPairs([[[1, 1], [2, 2]]]), fill: null, stroke: null, sw: 0, dash: [], bbox: [1, 1, 2, 2] },
    { t: 'shape', sp: contoursFromPairs([[[0, 0], [4, 0], [4, 4]], [[1, 1], [2, 1], [2, 2]]]), fill: '#00ff00', eo: true, stroke: null, sw: 0, dash: [], bbox: [0, 0, 4, 4] },
    { t: 'clip', sp: contoursFromPairs([[[0, 0], [8, 0], [8, 8]]]), bbox: [0, 0, 8, 8] },
    { t: 'clip', sp: contoursFromPairs([[[1, 1], [6, 1], [6, 6]], [[2, 2], [3, 2], [3, 3]]]), eo: true, bbox: [1, 1, 6, 6] },
    { t: 'text', x: 12.5, y: -3, s: 'Planta — piso 0', fs: 8, fill: '#000000', fam: 'Fonte Ç', rot: -1.5 },
    {
      t: 'image',
      url: 'data:image/png;base64,iVBOR',
      m: [100.000000001, 0.1, -0.2, 50.123456789, 3.3, 4.4],
      bbox: [3.25, 4.5, 103.5, 54.75],
    },
    { t: 'clipEnd' },
    { t: 'clipEnd' },
  ],
};

describe('decodeGeomBin', () => {
  it('reads every record kind with its fields, keeping the 64-bit size and matrix', () => {
    expect(value(decodeGeomBin(encodeGeomBin(sheet)))).toEqual(sheet);
  });

  it('gives the same primitives through the stream, one per call, with the header read at open', () => {
    const stream = value(openGeomBin(encodeGeomBin(sheet).buffer as ArrayBuffer));
    expect([stream.width, stream.height, stream.fonts, stream.total]).toEqual([sheet.width, sheet.height, sheet.fonts, sheet.prims.length]);
    const got: GeomPrimitive[] = [];
    for (let p = value(stream.next()); p !== null; p = value(stream.next())) {
      got.push(p);
      expect(stream.remaining).toBe(sheet.prims.length - got.length);
    }
    expect(got).toEqual(sheet.prims);
    expect(value(stream.next())).toBeNull();
  });

  it('reads a buffer that announces no primitives, and ignores bytes after the last one', () => {
    const bytes = header(new ByteWriter(), 10, 20, sheet.fonts).u32(0).raw([1, 2, 3]).done();
    expect(value(decodeGeomBin(bytes))).toEqual({ width: 10, height: 20, prims: [], fonts: sheet.fonts });
  });

  it('decodes from a view into a larger buffer', () => {
    const inner = encodeGeomBin(sheet);
    const outer = new Uint8Array(inner.length + 7);
    outer.set(inner, 3);
    expect(value(decodeGeomBin(outer.subarray(3, 3 + inner.length)))).toEqual(sheet);
  });

  it('keeps the points of every subpath apart in a sheet large enough to need several blocks of them', () => {
    // 3000 subpaths of 250 points: 6 MB of points, over the size of one block.
    const line = (i: number): GeomShape => {
      const pts = new Float32Array(500);
      for (let k = 0; k < 250; k++) pts.set([k, i], 2 * k);
      return { t: 'shape', sp: [pts], fill: null, stroke: '#000000', sw: 1, dash: [], bbox: [0, i, 249, i] };
    };
    const big: PageGeometry = { width: 1, height: 1, fonts: [], prims: Array.from({ length: 3000 }, (_, i) => line(i)) };
    const decoded = value(decodeGeomBin(encodeGeomBin(big)));
    // Compared point by point in one loop: a deep equality over 1.5M floats is too slow for a loaded machine.
    let differing = 0;
    decoded.prims.forEach((prim, i) => {
      const want = (big.prims[i] as GeomShape).sp[0];
      const got = (prim as GeomShape).sp;
      if (got.length !== 1 || got[0].length !== want.length) differing++;
      else for (let k = 0; k < want.length; k++) if (got[0][k] !== want[k]) differing++;
    });
    expect(decoded.prims).toHaveLength(big.prims.length);
    expect(differing).toBe(0);
    expect({ ...decoded.prims[2999], sp: [] }).toEqual({ ...big.prims[2999], sp: [] });
    // Its size is the point: on a loaded machine encoding and decoding it outlasts the default 5 s.
  }, 60_000);

  it('ignores unknown flag bits and turns invalid UTF-8 into replacement characters', () => {
    const w = header(new ByteWriter(), 1, 1).u32(2);
    w.u8(0).u8(0xc0).f32(0).f32(0).f32(0).f32(0).u32(0);
    w.u8(1).f32(0).f32(0).f32(1).f32(0).u32(3).raw([0x61, 0xff, 0x62]).str('#000000').str('');
    const g = value(decodeGeomBin(w.done()));
    expect(g.prims[0]).toEqual({ t: 'shape', sp: contoursFromPairs([]), fill: null, stroke: null, sw: 0, dash: [], bbox: [0, 0, 0, 0] });
    expect(g.prims[1]).toMatchObject({ s: 'a\ufffdb' });
  });
});

describe('decodeGeomBin refusals', () => {
  const full = encodeGeomBin(sheet);
  const onePrim = (build: (w: ByteWriter) => void) => {
    const w = header(new ByteWriter(), 1, 1).u32(1);
    build(w);
    return w.done();
  };

  it.each([
    ['a zeroed magic', new Uint8Array(32), 'geomBin: magic inválido 0x0'],
    ['another magic whatever follows', new ByteWriter().raw([0x50, 0x4b, 0x03, 0x04]).u8(9).done(), 'geomBin: magic inválido 0x4034b50'],
    ['version 2', new ByteWriter().raw([0x54, 0x32, 0x44, 0x47]).u8(2).f64(1).f64(1).u32(0).u32(0).done(), 'geomBin: versão 2 não suportada (esperada 1)'],
    ['the magic alone', full.subarray(0, 4), 'geomBin: buffer truncado'],
    ['an empty buffer', new Uint8Array(0), 'geomBin: buffer truncado'],
    ['tag 3', onePrim((w) => w.u8(3)), 'geomBin: tag de primitiva desconhecida 3'],
    ['a font count beyond the buffer', header(new ByteWriter(), 1, 1).u32(0x7fffffff).done(), 'geomBin: buffer truncado'],
    ['a primitive count beyond the buffer', header(new ByteWriter(), 1, 1).u32(0xffffffff).done(), 'geomBin: buffer truncado'],
    ['a string length beyond the buffer', onePrim((w) => w.u8(1).f32(0).f32(0).f32(1).f32(0).u32(1000).raw([0x61])), 'geomBin: buffer truncado'],
    ['a dash count beyond the buffer', onePrim((w) => w.u8(0).u8(6).str('#000').f32(1).u16(65535)), 'geomBin: buffer truncado'],
    ['a subpath count beyond the buffer', onePrim((w) => w.u8(0).u8(0).f32(0).f32(0).f32(0).f32(0).u32(0xffffffff)), 'geomBin: buffer truncado'],
    ['a point count beyond the buffer', onePrim((w) => w.u8(0).u8(0).f32(0).f32(0).f32(0).f32(0).u32(1).u32(0x20000000).f32(0)), 'geomBin: buffer truncado'],
  ])('refuses %s', (_name, bytes, message) => {
    expect(error(decodeGeomBin(bytes))).toBe(message);
  });

  it('refuses the buffer cut at every length short of the whole', () => {
    for (let n = 0; n < full.length; n++) {
      expect(decodeGeomBin(full.subarray(0, n)).ok, `cut at ${n}`).toBe(false);
    }
  });

  it('reports a bad primitive from the stream after the earlier ones were handed out', () => {
    const w = header(new ByteWriter(), 1, 1).u32(2);
    primitive(w, sheet.prims[2]).u8(7).raw(new Uint8Array(40));
    const stream = value(openGeomBin(w.done()));
    expect(value(stream.next())).toEqual(sheet.prims[2]);
    expect(error(stream.next())).toBe('geomBin: tag de primitiva desconhecida 7');
  });
});
