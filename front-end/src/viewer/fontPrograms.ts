// Font programs that a sheet's geometry names by family alone (an empty url), fetched from the
// back-end once per document and shared by the canvas and the thumbnails.
import type { CommandResult } from '../services/ipc/commandResult';

/** Where a sheet came from: its fonts are asked for with it. */
export interface SheetRef {
  docId: string;
  page: number;
}

export type FetchFont = (docId: string, pageIndex: number, family: string) => Promise<CommandResult<ArrayBuffer>>;

export class FontPrograms {
  private docId = '';
  /** The programs of the document, by family; null for one the back-end did not give. */
  private readonly programs = new Map<string, Promise<ArrayBuffer | null>>();

  constructor(private readonly fetchFont: FetchFont) {}

  /** The program of a family that the sheet names; only the last document asked for is kept. */
  program(sheet: SheetRef, family: string): Promise<ArrayBuffer | null> {
    if (sheet.docId !== this.docId) {
      this.docId = sheet.docId;
      this.programs.clear();
    }
    let program = this.programs.get(family);
    if (program === undefined) {
      program = this.fetchFont(sheet.docId, sheet.page, family).then(
        (result) => (result.success && result.data instanceof ArrayBuffer && result.data.byteLength > 0 ? result.data : null),
        () => null,
      );
      this.programs.set(family, program);
    }
    return program;
  }
}
