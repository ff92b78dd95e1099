// The pictures and font faces of the shown document, loaded once per document.
import type { FontPrograms, SheetRef } from './fontPrograms';
import type { HighlightCache } from './paintSheet';
import type { GeomFont, PageGeometry } from './pageGeometry';

export class SheetResources {
  /** Highlight rectangles of search hits: measured in the current fonts. */
  readonly highlights: HighlightCache = new Map();
  private readonly pictures = new Map<string, HTMLImageElement>();
  private readonly seenFamilies = new Set<string>();
  private readonly faces = new Map<string, FontFace>();
  /** Raised on release, so that a face still loading for an earlier document is not added. */
  private generation = 0;

  /** `programs` gives the fonts a sheet names by family alone; without it they stay in the fallback font. */
  constructor(
    private readonly changed: () => void,
    private readonly programs?: FontPrograms,
  ) {}

  pictureFor(url: string): HTMLImageElement | undefined {
    return this.pictures.get(url);
  }

  /** Starts loading the pictures and fonts of a sheet that became the shown one; `from` names the sheet. */
  load(sheet: PageGeometry, from?: SheetRef): void {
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
      void this.loadFont(f, from);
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

  /** The face's source: its data URL, or the program fetched by family; null when there is none. */
  private async source(font: GeomFont, from: SheetRef | undefined): Promise<string | ArrayBuffer | null> {
    if (font.url !== '') return `url(${font.url})`;
    if (this.programs === undefined || from === undefined) return null;
    const program = await this.programs.program(from, font.fam);
    // The face takes its own copy: the shared program stays whole for the thumbnails.
    return program === null ? null : program.slice(0);
  }

  private async loadFont(font: GeomFont, from: SheetRef | undefined): Promise<void> {
    const { fam } = font;
    const generation = this.generation;
    const source = await this.source(font, from);
    if (source === null || generation !== this.generation) return;
    let face: FontFace;
    try {
      face = new FontFace(fam, source);
    } catch (e) {
      console.error(`PerfCanvas: FontFace inválida ${fam}:`, e);
      return;
    }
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
