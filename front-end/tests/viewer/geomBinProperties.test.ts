// Any buffer, however damaged, gives a sheet or an error value: the decoder never throws, and a
// buffer the writer made decodes back to what was written.
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { decodeGeomBin, openGeomBin } from '../../src/viewer/geomBin';
import { contoursFromPairs, type GeomPrimitive, type PageGeometry } from '../../src/viewer/pageGeometry';
import { encodeGeomBin } from './geomBinWriter';

// Values exact in 32 bits, so the decoded floats compare equal to the written ones.
const f32 = fc.integer({ min: -1 << 20, max: 1 << 20 }).map((n) => n / 4);
const point = fc.tuple(f32, f32);
const contours = fc.array(fc.array(point, { maxLength: 6 }), { maxLength: 3 }).map(contoursFromPairs);
const colour = fc.constantFrom('#000000', '#ff0000', 'rgba(0, 0, 0, 0.5)');

const shape = fc.record({
  t: fc.constant('shape' as const),
  sp: contours,
  fill: fc.option(colour, { nil: null }),
  stroke: fc.option(colour, { nil: null }),
  dash: fc.array(f32, { maxLength: 4 }),
  bbox: fc.tuple(f32, f32, f32, f32),
}).map((s): GeomPrimitive => ({ ...s, sw: s.stroke === null ? 0 : 1, dash: s.stroke === null ? [] : s.dash }));

const text = fc.record({
  t: fc.constant('text' as const),
  x: f32, y: f32, fs: f32, rot: f32,
  s: fc.string({ maxLength: 12 }),
  fill: colour,
  fam: fc.constantFrom('Arial', 'vfont-1a2b3c4d'),
});

const image = fc.record({
  t: fc.constant('image' as const),
  url: fc.constantFrom('data:image/png;base64,AAAA', ''),
  m: fc.tuple(f32, f32, f32, f32, f32, f32),
  bbox: fc.tuple(f32, f32, f32, f32),
});

const clip = fc.record({
  t: fc.constant('clip' as const),
  sp: contours,
  eo: fc.constant(true),
  bbox: fc.tuple(f32, f32, f32, f32),
}, { requiredKeys: ['t', 'sp', 'bbox'] });

const clipEnd = fc.constant({ t: 'clipEnd' as const });

const sheet: fc.Arbitrary<PageGeometry> = fc.record({
  width: f32,
  height: f32,
  fonts: fc.array(fc.record({ fam: fc.string({ maxLength: 8 }), url: fc.string({ maxLength: 8 }) }), { maxLength: 2 }),
  prims: fc.array(fc.oneof(shape, text, image, clip, clipEnd), { maxLength: 8 }),
});

// Byte edits of the kinds a damaged transfer or a hostile peer makes.
const edit = fc.oneof(
  fc.record({ kind: fc.constant('set' as const), at: fc.nat(), byte: fc.integer({ min: 0, max: 255 }) }),
  fc.record({ kind: fc.constant('cut' as const), at: fc.nat() }),
  fc.record({ kind: fc.constant('insert' as const), at: fc.nat(), bytes: fc.uint8Array({ maxLength: 8 }) }),
  fc.record({ kind: fc.constant('count' as const), at: fc.nat() }),
);
type Edit = typeof edit extends fc.Arbitrary<infer E> ? E : never;

function applyEdit(bytes: Uint8Array, e: Edit): Uint8Array {
  if (bytes.length === 0) return bytes;
  const at = e.at % bytes.length;
  switch (e.kind) {
    case 'set': {
      const out = bytes.slice();
      out[at] = e.byte;
      return out;
    }
    case 'cut':
      return bytes.slice(0, at);
    case 'insert':
      return Uint8Array.from([...bytes.subarray(0, at), ...e.bytes, ...bytes.subarray(at)]);
    case 'count': {
      // A huge little-endian u32 where a count or length may stand.
      const out = bytes.slice();
      for (let k = 0; k < 4 && at + k < out.length; k++) out[at + k] = 0xff;
      return out;
    }
  }
}

function decodesWithoutThrowing(bytes: Uint8Array): void {
  const whole = decodeGeomBin(bytes);
  expect(typeof whole.ok).toBe('boolean');
  const opened = openGeomBin(bytes);
  if (!opened.ok) return;
  for (let i = 0; i <= opened.value.total; i++) {
    const next = opened.value.next();
    if (!next.ok || next.value === null) return;
  }
}

describe('geomBin decoder on any input', () => {
  it('decodes what the writer wrote', () => {
    fc.assert(
      fc.property(sheet, (g) => {
        const decoded = decodeGeomBin(encodeGeomBin(g));
        expect(decoded).toEqual({ ok: true, value: g });
      }),
    );
  });

  it('answers random bytes, bare or behind a valid header, with a value', () => {
    const magicAndVersion = [0x54, 0x32, 0x44, 0x47, 1];
    fc.assert(
      fc.property(fc.uint8Array({ maxLength: 256 }), fc.boolean(), (bytes, headed) => {
        decodesWithoutThrowing(headed ? Uint8Array.from([...magicAndVersion, ...bytes]) : bytes);
      }),
      { numRuns: 2000 },
    );
  });

  it('answers damaged sheets with a value', () => {
    fc.assert(
      fc.property(sheet, fc.array(edit, { minLength: 1, maxLength: 4 }), (g, edits) => {
        decodesWithoutThrowing(edits.reduce(applyEdit, encodeGeomBin(g)));
      }),
      { numRuns: 2000 },
    );
  });
});
