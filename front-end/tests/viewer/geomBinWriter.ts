// Builds geomBin buffers for the tests, field by field as the back-end writes them (the layout is
// documented beside its encoder, core/geometry/geom_bin.hpp).

import type { BBox, GeomContour, GeomPrimitive, PageGeometry } from '../../src/viewer/pageGeometry';

export class ByteWriter {
  private bytes: number[] = [];
  private readonly scratch = new DataView(new ArrayBuffer(8));

  u8(v: number): this {
    this.bytes.push(v & 0xff);
    return this;
  }
  u16(v: number): this {
    this.scratch.setUint16(0, v, true);
    return this.copy(2);
  }
  u32(v: number): this {
    this.scratch.setUint32(0, v, true);
    return this.copy(4);
  }
  f32(v: number): this {
    this.scratch.setFloat32(0, v, true);
    return this.copy(4);
  }
  f64(v: number): this {
    this.scratch.setFloat64(0, v, true);
    return this.copy(8);
  }
  raw(b: ArrayLike<number>): this {
    for (let i = 0; i < b.length; i++) this.bytes.push(b[i]);
    return this;
  }
  str(s: string): this {
    const b = new TextEncoder().encode(s);
    return this.u32(b.length).raw(b);
  }
  done(): Uint8Array {
    return Uint8Array.from(this.bytes);
  }
  private copy(n: number): this {
    for (let i = 0; i < n; i++) this.bytes.push(this.scratch.getUint8(i));
    return this;
  }
}

/** The header up to and including the font list. */
export function header(w: ByteWriter, width: number, height: number, fonts: { fam: string; url: string }[] = []): ByteWriter {
  w.raw([0x54, 0x32, 0x44, 0x47]).u8(1).f64(width).f64(height).u32(fonts.length);
  for (const f of fonts) w.str(f.fam).str(f.url);
  return w;
}

function boxAndContours(w: ByteWriter, bbox: BBox, sp: GeomContour[]): void {
  for (const v of bbox) w.f32(v);
  w.u32(sp.length);
  for (const pts of sp) {
    w.u32(pts.length / 2);
    for (const v of pts) w.f32(v);
  }
}

export function primitive(w: ByteWriter, p: GeomPrimitive): ByteWriter {
  if (p.t === 'shape') {
    const flags = (p.fill !== null ? 1 : 0) | (p.stroke !== null ? 2 : 0) | (p.dash.length > 0 ? 4 : 0) | (p.eo ? 8 : 0);
    w.u8(0).u8(flags);
    if (p.fill !== null) w.str(p.fill);
    if (p.stroke !== null) w.str(p.stroke).f32(p.sw);
    if (p.dash.length > 0) {
      w.u16(p.dash.length);
      for (const d of p.dash) w.f32(d);
    }
    boxAndContours(w, p.bbox, p.sp);
  } else if (p.t === 'clip') {
    w.u8(0).u8(16 | (p.eo ? 8 : 0));
    boxAndContours(w, p.bbox, p.sp);
  } else if (p.t === 'clipEnd') {
    w.u8(0).u8(32);
    boxAndContours(w, [0, 0, 0, 0], []);
  } else if (p.t === 'text') {
    w.u8(1).f32(p.x).f32(p.y).f32(p.fs).f32(p.rot).str(p.s).str(p.fill).str(p.fam);
  } else {
    w.u8(2);
    for (const v of p.m) w.f64(v);
    for (const v of p.bbox) w.f32(v);
    w.str(p.url);
  }
  return w;
}

export function encodeGeomBin(g: PageGeometry): Uint8Array {
  const w = header(new ByteWriter(), g.width, g.height, g.fonts).u32(g.prims.length);
  for (const p of g.prims) primitive(w, p);
  return w.done();
}
