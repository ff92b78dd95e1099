// Reader of the binary page geometry (`geomBin`): a streaming form that hands out one
// primitive per call, and a whole-buffer decode over the same routine. The layout is documented
// beside the back-end's encoder (core/geometry/geom_bin.hpp).

import type {
  BBox,
  GeomClip,
  GeomClipEnd,
  GeomContour,
  GeomFont,
  GeomImage,
  GeomPrimitive,
  GeomResult,
  GeomShape,
  GeomText,
  PageGeometry,
} from './pageGeometry';

/** "T2DG" read as a little-endian u32. */
export const GEOM_BIN_MAGIC = 0x47443254;
export const GEOM_BIN_VERSION = 1;

const TRUNCATED = 'geomBin: buffer truncado';

// Smallest encodings, used to refuse counts the rest of the buffer cannot hold before anything is
// allocated for them.
/** A primitive's tag: what it holds next is checked as it is read. */
const MIN_PRIMITIVE_BYTES = 1;
/** Two empty strings. */
const MIN_FONT_BYTES = 8;
/** A subpath's point count. */
const MIN_SUBPATH_BYTES = 4;
const POINT_BYTES = 8;
/** Floats per block of decoded points (4 MiB). */
const BLOCK_FLOATS = 1 << 20;
const DASH_BYTES = 4;
/** Strings up to this long are compared with the last one before they are decoded ("#RRGGBBAA" and its like). */
const REPEAT_BYTES = 16;

const FLAG_FILL = 1;
const FLAG_STROKE = 2;
const FLAG_DASH = 4;
const FLAG_EVEN_ODD = 8;
/** The shape record is a clip push: its contours clip what follows up to the matching pop. */
const FLAG_CLIP = 16;
/** The shape record is a clip pop. */
const FLAG_CLIP_END = 32;

class GeomBinError extends Error {}

const utf8 = new TextDecoder('utf-8', { fatal: false });

class Cursor {
  private readonly view: DataView;
  private readonly bytes: Uint8Array;
  pos = 0;
  /** Where decoded points go: each subpath is a view of a block, so there is one allocation per block, not per subpath. */
  private block = new Float32Array(0);
  private blockBytes = new Uint8Array(0);
  private blockUsed = 0;
  /** The last short string read, as bytes and as text: shapes in a run share their colours. */
  private readonly repeatBytes = new Uint8Array(REPEAT_BYTES);
  private repeatLength = -1;
  private repeatText = '';

  constructor(bytes: Uint8Array) {
    this.bytes = bytes;
    this.view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  }

  get rest(): number {
    return this.bytes.byteLength - this.pos;
  }

  /** Fails unless `count` items of `size` bytes each remain. */
  need(count: number, size: number): void {
    if (count * size > this.rest) throw new GeomBinError(TRUNCATED);
  }

  u8(): number {
    this.need(1, 1);
    return this.view.getUint8(this.pos++);
  }

  u16(): number {
    this.need(1, 2);
    const v = this.view.getUint16(this.pos, true);
    this.pos += 2;
    return v;
  }

  u32(): number {
    this.need(1, 4);
    const v = this.view.getUint32(this.pos, true);
    this.pos += 4;
    return v;
  }

  f32(): number {
    this.need(1, 4);
    const v = this.view.getFloat32(this.pos, true);
    this.pos += 4;
    return v;
  }

  f64(): number {
    this.need(1, 8);
    const v = this.view.getFloat64(this.pos, true);
    this.pos += 8;
    return v;
  }

  /** A string; one as short as a colour and the same as the last such string is not decoded again. */
  str(): string {
    const n = this.u32();
    this.need(n, 1);
    const start = this.pos;
    this.pos += n;
    if (n > REPEAT_BYTES) return utf8.decode(this.bytes.subarray(start, start + n));
    if (n === this.repeatLength && this.repeats(start, n)) return this.repeatText;
    this.repeatBytes.set(this.bytes.subarray(start, start + n));
    this.repeatLength = n;
    this.repeatText = utf8.decode(this.repeatBytes.subarray(0, n));
    return this.repeatText;
  }

  private repeats(start: number, n: number): boolean {
    for (let i = 0; i < n; i++) if (this.bytes[start + i] !== this.repeatBytes[i]) return false;
    return true;
  }

  bbox(): BBox {
    return [this.f32(), this.f32(), this.f32(), this.f32()];
  }

  /**
   * n points of two f32 each, checked once for the whole run and copied as they lie into the current
   * block: a Float32Array reads the platform's byte order, little-endian on every platform the viewer
   * runs on.
   */
  points(n: number): GeomContour {
    this.need(n, POINT_BYTES);
    const floats = 2 * n;
    if (this.blockUsed + floats > this.block.length) {
      // The rest of the buffer bounds the points still to come.
      this.block = new Float32Array(Math.max(floats, Math.min(BLOCK_FLOATS, this.rest >> 2)));
      this.blockBytes = new Uint8Array(this.block.buffer);
      this.blockUsed = 0;
    }
    this.blockBytes.set(this.bytes.subarray(this.pos, this.pos + n * POINT_BYTES), this.blockUsed * 4);
    const pts = this.block.subarray(this.blockUsed, this.blockUsed + floats);
    this.blockUsed += floats;
    this.pos += n * POINT_BYTES;
    return pts;
  }
}

/** A shape record, or the clip push or pop its flags make of it. */
function readShape(c: Cursor): GeomShape | GeomClip | GeomClipEnd {
  const flags = c.u8();
  const fill = flags & FLAG_FILL ? c.str() : null;
  let stroke: string | null = null;
  let sw = 0;
  if (flags & FLAG_STROKE) {
    stroke = c.str();
    sw = c.f32();
  }
  const dash: number[] = [];
  if (flags & FLAG_DASH) {
    const n = c.u16();
    c.need(n, DASH_BYTES);
    for (let i = 0; i < n; i++) dash.push(c.f32());
  }
  const bbox = c.bbox();
  const subpaths = c.u32();
  c.need(subpaths, MIN_SUBPATH_BYTES);
  const sp: GeomContour[] = new Array(subpaths);
  for (let i = 0; i < subpaths; i++) sp[i] = c.points(c.u32());
  if (flags & FLAG_CLIP_END) return { t: 'clipEnd' };
  if (flags & FLAG_CLIP) {
    const clip: GeomClip = { t: 'clip', sp, bbox };
    if (flags & FLAG_EVEN_ODD) clip.eo = true;
    return clip;
  }
  const shape: GeomShape = { t: 'shape', sp, fill, stroke, sw, dash, bbox };
  if (flags & FLAG_EVEN_ODD) shape.eo = true;
  return shape;
}

function readText(c: Cursor): GeomText {
  const x = c.f32();
  const y = c.f32();
  const fs = c.f32();
  const rot = c.f32();
  const s = c.str();
  const fill = c.str();
  const fam = c.str();
  return { t: 'text', x, y, s, fs, fill, fam, rot };
}

function readImage(c: Cursor): GeomImage {
  const m: GeomImage['m'] = [c.f64(), c.f64(), c.f64(), c.f64(), c.f64(), c.f64()];
  const bbox = c.bbox();
  const url = c.str();
  return { t: 'image', url, m, bbox };
}

function readPrimitive(c: Cursor): GeomPrimitive {
  const tag = c.u8();
  switch (tag) {
    case 0:
      return readShape(c);
    case 1:
      return readText(c);
    case 2:
      return readImage(c);
    default:
      throw new GeomBinError(`geomBin: tag de primitiva desconhecida ${tag}`);
  }
}

function failure(e: unknown): { ok: false; error: string } {
  if (e instanceof GeomBinError) return { ok: false, error: e.message };
  throw e;
}

/** A sheet being read one primitive at a time. */
export interface GeomBinStream {
  readonly width: number;
  readonly height: number;
  readonly fonts: GeomFont[];
  readonly total: number;
  readonly remaining: number;
  /** The next primitive, or null once all announced primitives are read. Not to be called again after a failure. */
  next(): GeomResult<GeomPrimitive | null>;
}

class Stream implements GeomBinStream {
  remaining: number;

  constructor(
    private readonly cursor: Cursor,
    readonly width: number,
    readonly height: number,
    readonly fonts: GeomFont[],
    readonly total: number,
  ) {
    this.remaining = total;
  }

  next(): GeomResult<GeomPrimitive | null> {
    if (this.remaining === 0) return { ok: true, value: null };
    this.remaining--;
    try {
      return { ok: true, value: readPrimitive(this.cursor) };
    } catch (e) {
      return failure(e);
    }
  }

  /** Every primitive still to come, onto `out`, with one check for failure instead of one a primitive. */
  readRest(out: GeomPrimitive[]): GeomResult<null> {
    try {
      for (; this.remaining > 0; this.remaining--) out.push(readPrimitive(this.cursor));
      return { ok: true, value: null };
    } catch (e) {
      return failure(e);
    }
  }
}

function asBytes(data: ArrayBuffer | ArrayBufferView): Uint8Array {
  if (data instanceof Uint8Array) return data;
  if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  return new Uint8Array(data);
}

/** Reads and checks the header; the primitives follow through `next`. */
export function openGeomBin(data: ArrayBuffer | ArrayBufferView): GeomResult<GeomBinStream> {
  return openStream(data);
}

function openStream(data: ArrayBuffer | ArrayBufferView): GeomResult<Stream> {
  const c = new Cursor(asBytes(data));
  try {
    const magic = c.u32();
    if (magic !== GEOM_BIN_MAGIC) throw new GeomBinError(`geomBin: magic inválido 0x${magic.toString(16)}`);
    const version = c.u8();
    if (version !== GEOM_BIN_VERSION) {
      throw new GeomBinError(`geomBin: versão ${version} não suportada (esperada ${GEOM_BIN_VERSION})`);
    }
    const width = c.f64();
    const height = c.f64();
    const fontCount = c.u32();
    c.need(fontCount, MIN_FONT_BYTES);
    const fonts: GeomFont[] = [];
    for (let i = 0; i < fontCount; i++) {
      const fam = c.str();
      const url = c.str();
      fonts.push({ fam, url });
    }
    const total = c.u32();
    c.need(total, MIN_PRIMITIVE_BYTES);
    return { ok: true, value: new Stream(c, width, height, fonts, total) };
  } catch (e) {
    return failure(e);
  }
}

/** Decodes the whole buffer in one call. */
export function decodeGeomBin(data: ArrayBuffer | ArrayBufferView): GeomResult<PageGeometry> {
  const opened = openStream(data);
  if (!opened.ok) return opened;
  const stream = opened.value;
  const prims: GeomPrimitive[] = [];
  const read = stream.readRest(prims);
  if (!read.ok) return read;
  return { ok: true, value: { width: stream.width, height: stream.height, prims, fonts: stream.fonts } };
}
