// Per-sheet records follow their sheets when the sheet list is reordered or a sheet is removed:
// the current sheet, the annotations and the per-sheet scale records.
import { get } from 'svelte/store';
import { annotations, selectedAnnotationIds } from '../annotate/annotationStore';
import { calibration } from '../measure/calibrationStore';
import { currentPage } from '../services/viewerStores';

/** An accepted change of the sheet order: `to` is the position the moved sheet ends at. */
export type SheetEdit = { kind: 'move'; from: number; to: number } | { kind: 'remove'; index: number };

/** Where the sheet at `position` stands after the edit; null when it was removed. */
export function remapPosition(edit: SheetEdit, position: number): number | null {
  if (edit.kind === 'remove') {
    if (position === edit.index) return null;
    return position > edit.index ? position - 1 : position;
  }
  const { from, to } = edit;
  if (position === from) return to;
  if (from < to && position > from && position <= to) return position - 1;
  if (from > to && position >= to && position < from) return position + 1;
  return position;
}

/** The records whose sheet is still there, each with its new position. */
export function remapPageRecords<T extends { pageIndex: number }>(edit: SheetEdit, records: readonly T[]): T[] {
  const kept: T[] = [];
  for (const record of records) {
    const pageIndex = remapPosition(edit, record.pageIndex);
    if (pageIndex !== null) kept.push(pageIndex === record.pageIndex ? record : { ...record, pageIndex });
  }
  return kept;
}

/** A map keyed by sheet position, re-keyed; entries of a removed sheet are dropped. */
export function remapPageMap<T>(edit: SheetEdit, map: ReadonlyMap<number, T>): Map<number, T> {
  const next = new Map<number, T>();
  for (const [position, value] of map) {
    const moved = remapPosition(edit, position);
    if (moved !== null) next.set(moved, value);
  }
  return next;
}

/** The current sheet after the edit: a removed current sheet gives way to the one before it. */
export function currentAfter(edit: SheetEdit, current: number): number {
  const moved = remapPosition(edit, current);
  if (moved !== null) return moved;
  return Math.max(0, current - 1);
}

/** Applies an accepted edit to every per-sheet record of the window. */
export function followSheetEdit(edit: SheetEdit): void {
  currentPage.set(currentAfter(edit, get(currentPage)));
  const before = get(annotations);
  const after = remapPageRecords(edit, before);
  annotations.set(after);
  if (after.length !== before.length) {
    const remaining = new Set(after.map((annotation) => annotation.id));
    selectedAnnotationIds.update((ids) => new Set([...ids].filter((id) => remaining.has(id))));
  }
  calibration.update((state) => ({ ...state, perPage: remapPageMap(edit, state.perPage) }));
}
