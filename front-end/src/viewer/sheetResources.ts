// The pictures and font faces of the shown document, loaded once per document.
import type { HighlightCache } from './paintSheet';
import type { PageGeometry } from './pageGeometry';

export class SheetResources {
  /** Highlight rectangles of search hits: measured in the current fonts. */
  readonly highlights: HighlightCache = new Map();
  private readonly pictures = new Map<string, HTMLImageElement>();
  private readonly seenFamilies = new Set<string>();
  private readonly faces = new Map<string, FontFace>();
  /** Raised on release, so that a face still loading for an earlier document is not added. */
  private generation = 0;

  constructor(private readonly changed: () => void) {}

  pictureFor(url: string): HTMLImageElement | undefined {
    return this.pictures.get(url);
  }

  /** Starts loading the pictures and fonts of a sheet that became the shown one. */
  load(sheet: PageGeometry): void {
    for (const p of sheet.prims) {
      if (p.t !== 'image' || this.pictures.has(p.url)) continue;
      const img = new Image();
      img.onload = () => this.changed();
      img.src = p.url;
      this.pictures.set(p.url, img);
    }
    for (const f of sheet.fonts) {
      if (this.seenFamilies.has(f.fam)) continue;
      this.seenFamilies.add(f.fam);
      this.loadFont(f.fam, f.url);
    }
  }

  release(): void {
    this.generation++;
    for (const img of this.pictures.values()) {
      img.onload = null;
      img.src = '';
    }
    this.pictures.clear();
    for (const face of this.faces.values()) {
      try {
        document.fonts.delete(face);
      } catch {
        // Already gone.
      }
    }
    this.faces.clear();
    this.seenFamilies.clear();
    this.highlights.clear();
  }

  private loadFont(fam: string, url: string): void {
    let face: FontFace;
    try {
      face = new FontFace(fam, `url(${url})`);
    } catch (e) {
      console.error(`PerfCanvas: FontFace inválida ${fam}:`, e);
      return;
    }
    const generation = this.generation;
    face.load().then(
      () => {
        if (generation !== this.generation) return;
        document.fonts.add(face);
        this.faces.set(fam, face);
        this.highlights.clear();
        this.changed();
      },
      (e: unknown) => console.error(`PerfCanvas: falha a carregar fonte ${fam}:`, e),
    );
  }
}
