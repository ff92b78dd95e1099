// Publishes the snap index of the shown sheet, built after the current work so that showing a sheet
// is not held up by it.
import { writable } from 'svelte/store';
import type { GeomPrimitive, PageGeometry } from './pageGeometry';

export type SnapIndexBuilder<T> = (prims: GeomPrimitive[]) => T;

export class SnapIndexPublisher<T> {
  private timer: ReturnType<typeof setTimeout> | null = null;

  constructor(
    private readonly build: SnapIndexBuilder<T>,
    private readonly publish: (index: T | null) => void,
  ) {}

  /** The shown sheet changed: none clears the index at once; a sheet is indexed on a zero-delay timer. */
  sheetShown(sheet: PageGeometry | null): void {
    this.cancel();
    if (sheet === null) {
      this.publish(null);
      return;
    }
    this.timer = setTimeout(() => {
      this.timer = null;
      this.publish(this.build(sheet.prims));
    }, 0);
  }

  cancel(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }
}

/** The snap index of the shown sheet, or null. */
export const geometrySnapIndex = writable<unknown>(null);
