// Publishes the snap index of the shown sheet, built after the current work so that showing a sheet
// is not held up by it.
import { writable } from 'svelte/store';
import type { GeomPrimitive, PageGeometry } from './pageGeometry';

/**
 * Builds a sheet's index, at once or over several tasks (a promise); a long build asks `cancelled`
 * between its slices and may stop early with null once a newer sheet is shown.
 */
export type SnapIndexBuilder<T> = (prims: GeomPrimitive[], cancelled: () => boolean) => T | Promise<T | null>;

export class SnapIndexPublisher<T> {
  private timer: ReturnType<typeof setTimeout> | null = null;
  /** Counts the sheets shown: a build finishing for an older one is dropped. */
  private generation = 0;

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
    const generation = this.generation;
    const cancelled = () => generation !== this.generation;
    this.timer = setTimeout(() => {
      this.timer = null;
      const built = this.build(sheet.prims, cancelled);
      if (!(built instanceof Promise)) {
        this.publish(built);
        return;
      }
      void built.then((index) => {
        if (!cancelled() && index !== null) this.publish(index);
      });
    }, 0);
  }

  cancel(): void {
    this.generation++;
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }
}

/** The snap index of the shown sheet, or null. */
export const geometrySnapIndex = writable<unknown>(null);
