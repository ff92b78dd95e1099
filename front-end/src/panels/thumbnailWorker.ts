// Draws the grid's thumbnails off the page's thread: a sheet's geomBin in, a bitmap of it out, with the
// sheet's fonts and pictures as the canvas uses them.
import { decodeGeomBin } from '../viewer/geomBin';
import type { GeomFont, PageGeometry } from '../viewer/pageGeometry';
import { paintThumbnail, thumbnailFit } from '../viewer/thumbnailPaint';
import { dataUrlBytes } from '../services/dataUrl';
import type { ThumbnailAnswer, ThumbnailRequest } from './thumbnailPainter';

interface WorkerScope {
  onmessage: ((event: MessageEvent<ThumbnailRequest>) => void) | null;
  postMessage(message: ThumbnailAnswer, transfer: Transferable[]): void;
  fonts?: FontFaceSet;
}

const scope = self as unknown as WorkerScope;

/** The document's faces by family, loaded once each. */
const faces = new Map<string, Promise<FontFace | null>>();
/** The document's programs of fonts named by family alone, as the page sent them. */
const programs = new Map<string, ArrayBuffer>();

function loadFont(font: GeomFont): Promise<FontFace | null> {
  let face = faces.get(font.fam);
  if (face === undefined) {
    face = (async () => {
      try {
        const source = font.url !== '' ? `url(${font.url})` : programs.get(font.fam);
        if (source === undefined) return null;
        const loaded = await new FontFace(font.fam, source).load();
        scope.fonts?.add(loaded);
        return loaded;
      } catch {
        return null; // drawn in the fallback font, as the canvas would
      }
    })();
    faces.set(font.fam, face);
  }
  return face;
}

function forgetFonts(): void {
  for (const face of faces.values()) void face.then((f) => f && scope.fonts?.delete(f));
  faces.clear();
  programs.clear();
}

/** The sheet's pictures decoded at about the size they take in the thumbnail. */
async function loadPictures(sheet: PageGeometry, s: number): Promise<Map<string, ImageBitmap>> {
  const pictures = new Map<string, ImageBitmap>();
  for (const p of sheet.prims) {
    if (p.t !== 'image' || pictures.has(p.url)) continue;
    const bytes = dataUrlBytes(p.url);
    if (bytes === null) continue;
    const [a, b, c, d] = p.m;
    const resizeWidth = Math.max(1, Math.ceil(Math.hypot(a, b) * s));
    const resizeHeight = Math.max(1, Math.ceil(Math.hypot(c, d) * s));
    try {
      pictures.set(p.url, await createImageBitmap(new Blob([bytes.data], { type: bytes.mime }), { resizeWidth, resizeHeight, resizeQuality: 'medium' }));
    } catch {
      // A picture the worker cannot decode is left out.
    }
  }
  return pictures;
}

async function draw(id: number, bytes: ArrayBuffer, box: { width: number; height: number }): Promise<ThumbnailAnswer> {
  const decoded = decodeGeomBin(bytes);
  if (!decoded.ok) return { id, ok: false };
  const sheet = decoded.value;
  const fit = thumbnailFit(sheet, box);
  if (fit === null) return { id, ok: false };
  await Promise.all(sheet.fonts.map(loadFont));
  const pictures = await loadPictures(sheet, fit.s);
  const canvas = new OffscreenCanvas(fit.width, fit.height);
  // Drawn in memory: a bitmap the page can copy without reading it back from the graphics card.
  const ctx = canvas.getContext('2d', { willReadFrequently: true });
  if (ctx === null) return { id, ok: false };
  paintThumbnail(ctx as unknown as CanvasRenderingContext2D, sheet, fit.s, (url) => pictures.get(url));
  for (const picture of pictures.values()) picture.close();
  return { id, ok: true, bitmap: canvas.transferToImageBitmap(), sheet: { width: sheet.width, height: sheet.height } };
}

scope.onmessage = (event) => {
  const request = event.data;
  if (request.kind === 'forget') {
    forgetFonts();
    return;
  }
  for (const { fam, program } of request.programs) programs.set(fam, program);
  void draw(request.id, request.bytes, request.box).then(
    (answer) => scope.postMessage(answer, answer.ok ? [answer.bitmap] : []),
    () => scope.postMessage({ id: request.id, ok: false }, []),
  );
};
