// The geomBin the back-end's encoder writes for its sample sheet, with that sheet's JSON form: the
// reader and the tests' writer must agree with it byte for byte (the back-end's tests check the same file).
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { decodeGeomBin } from '../../src/viewer/geomBin';
import type { PageGeometryJson } from '../../src/services/ipc/records';
import { geometryFromJson } from '../../src/viewer/pageGeometry';
import { encodeGeomBin } from './geomBinWriter';

const json = JSON.parse(readFileSync(resolve(import.meta.dirname, '../../../tools/fixtures/geom_bin_clips.json'), 'utf8')) as {
  geometry: PageGeometryJson;
  geomBin: string;
};
const fixture = { geometry: geometryFromJson(json.geometry)!, geomBin: json.geomBin };
const bytes = Uint8Array.from(fixture.geomBin.match(/../g)!.map((h) => parseInt(h, 16)));

describe('the shared geomBin fixture', () => {
  it('decodes to the JSON form of the same sheet', () => {
    const decoded = decodeGeomBin(bytes);
    expect(decoded).toEqual({ ok: true, value: fixture.geometry });
    expect(fixture.geometry.prims.map((p) => p.t)).toEqual(expect.arrayContaining(['clip', 'clipEnd']));
  });

  it('names a font with its data URL and one by family alone, which a text uses', () => {
    expect(fixture.geometry.fonts.map((f) => f.url === '')).toEqual([false, true]);
    const byFamily = fixture.geometry.fonts[1].fam;
    expect(fixture.geometry.prims.some((p) => p.t === 'text' && p.fam === byFamily)).toBe(true);
  });

  it('is what the tests write for that sheet', () => {
    expect(encodeGeomBin(fixture.geometry)).toEqual(bytes);
  });
});
