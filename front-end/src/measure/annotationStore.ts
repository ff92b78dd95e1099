// The annotations of the open document and their selection.
import { derived, writable } from 'svelte/store';
import type { AnnotationInfo } from '../services/ipc/records';

/** An annotation as the front-end holds it. */
export type AnnotationRecord = AnnotationInfo & { selected: boolean };

export const annotations = writable<AnnotationRecord[]>([]);
export const selectedAnnotationIds = writable<Set<string>>(new Set());
export const selectedAnnotationId = derived(selectedAnnotationIds, (ids) =>
  ids.size === 1 ? (ids.values().next().value as string) : null,
);

export function clearAnnotations(): void {
  annotations.set([]);
  selectedAnnotationIds.set(new Set());
}
