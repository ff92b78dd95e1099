// The annotations of the open document, all sheets together, and their selection.
import { derived, get, writable } from 'svelte/store';
import type { AnnotationRecord } from './annotationRecord';

export type { AnnotationRecord } from './annotationRecord';

export const annotations = writable<AnnotationRecord[]>([]);
export const selectedAnnotationIds = writable<Set<string>>(new Set());
/** The selected id when exactly one is selected. */
export const selectedAnnotationId = derived(selectedAnnotationIds, (ids) =>
  ids.size === 1 ? (ids.values().next().value as string) : null,
);

export function addAnnotation(record: AnnotationRecord): void {
  annotations.update((list) => [...list, record]);
}

export function removeAnnotation(id: string): void {
  removeAnnotations(new Set([id]));
}

/** Removes every record whose id is in `ids`, and takes those ids out of the selection. */
export function removeAnnotations(ids: ReadonlySet<string>): void {
  removeWhere((record) => ids.has(record.id));
}

function removeWhere(doomed: (record: AnnotationRecord) => boolean): void {
  const list = get(annotations);
  const kept = list.filter((record) => !doomed(record));
  if (kept.length === list.length) return;
  annotations.set(kept);
  const remaining = new Set(kept.map((record) => record.id));
  const selected = get(selectedAnnotationIds);
  if ([...selected].some((id) => !remaining.has(id))) {
    selectedAnnotationIds.set(new Set([...selected].filter((id) => remaining.has(id))));
  }
}

export function updateAnnotation(id: string, changes: Partial<AnnotationRecord>): void {
  updateAnnotations(new Set([id]), changes);
}

/** Replaces every record whose id is in `ids` by a copy with `changes` merged over it. */
export function updateAnnotations(ids: ReadonlySet<string>, changes: Partial<AnnotationRecord>): void {
  const list = get(annotations);
  if (!list.some((record) => ids.has(record.id))) return;
  annotations.set(list.map((record) => (ids.has(record.id) ? { ...record, ...changes } : record)));
}

export function selectAnnotation(id: string | null): void {
  selectedAnnotationIds.set(id === null ? new Set() : new Set([id]));
}

export function addToSelection(id: string): void {
  if (!get(selectedAnnotationIds).has(id)) selectedAnnotationIds.update((ids) => new Set([...ids, id]));
}

export function removeFromSelection(id: string): void {
  if (get(selectedAnnotationIds).has(id)) {
    selectedAnnotationIds.update((ids) => new Set([...ids].filter((other) => other !== id)));
  }
}

export function toggleSelection(id: string): void {
  if (get(selectedAnnotationIds).has(id)) removeFromSelection(id);
  else addToSelection(id);
}

export function clearSelection(): void {
  if (get(selectedAnnotationIds).size > 0) selectedAnnotationIds.set(new Set());
}

export function clearAnnotations(): void {
  annotations.set([]);
  selectedAnnotationIds.set(new Set());
}

/** The records as a file keeps them: selection is no change worth saving. */
function savedForm(list: readonly AnnotationRecord[]): string {
  return JSON.stringify(list.map(({ selected: _selected, ...kept }) => kept));
}

let lastSaved = savedForm([]);

/** The document's own annotations, as the open flow loads them. */
export function loadAnnotations(list: readonly AnnotationRecord[] | readonly Omit<AnnotationRecord, 'selected'>[]): void {
  clearAnnotations();
  if (list.length > 0) annotations.set(list.map((record) => ({ ...record, selected: false })));
  markAnnotationsSaved();
}

/** `list` (the records as they are now, by default) is in a file: the document's own, or one just saved. */
export function markAnnotationsSaved(list: readonly AnnotationRecord[] = get(annotations)): void {
  lastSaved = savedForm(list);
}

/** True when the records differ from the ones last loaded or saved. */
export function hasUnsavedAnnotations(): boolean {
  return savedForm(get(annotations)) !== lastSaved;
}

/** The records of one sheet, in list order. */
export function sheetAnnotations(list: readonly AnnotationRecord[], page: number): AnnotationRecord[] {
  return list.filter((record) => record.pageIndex === page);
}

/** Removes the selected records of one sheet only; a selection on other sheets stays. */
export function removeSelectedOnSheet(page: number): void {
  const selected = get(selectedAnnotationIds);
  if (selected.size > 0) removeWhere((record) => record.pageIndex === page && selected.has(record.id));
}

/** Removes every record of one sheet and clears the selection. */
export function clearSheetAnnotations(page: number): void {
  removeWhere((record) => record.pageIndex === page);
  clearSelection();
}
