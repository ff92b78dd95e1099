// The questions put before annotations are thrown away.
import { get } from 'svelte/store';
import { askConfirmation } from '../services/confirmation';
import { translate, translateWith } from '../services/i18n';
import { annotations, clearSheetAnnotations, hasUnsavedAnnotations, removeAnnotation, sheetAnnotations } from './annotationStore';

/** Answers true when nothing unsaved would be lost by `action`, or the user agreed to lose it. */
export async function mayDiscardAnnotations(action: 'open' | 'restart'): Promise<boolean> {
  if (!hasUnsavedAnnotations()) return true;
  return askConfirmation({
    title: translate('unsaved.title'),
    message: translate(action === 'open' ? 'unsaved.beforeOpen' : 'unsaved.beforeRestart'),
    confirmLabel: translate('unsaved.discard'),
  });
}

/** Removes every annotation of the sheet once the user confirms; nothing is asked of an empty sheet. */
export async function clearSheetAfterAsking(page: number): Promise<void> {
  const count = sheetAnnotations(get(annotations), page).length;
  if (count === 0) return;
  const confirmed = await askConfirmation({
    title: translate('measure.clearAll'),
    message: translateWith('measure.clearAllConfirm', { count }),
    confirmLabel: translate('common.delete'),
  });
  if (confirmed) clearSheetAnnotations(page);
}

/** Removes one annotation once the user confirms. */
export async function removeAfterAsking(id: string): Promise<void> {
  const record = get(annotations).find((r) => r.id === id);
  if (!record) return;
  const confirmed = await askConfirmation({
    title: translate('measure.deleteOneTitle'),
    message: translateWith('measure.deleteOneConfirm', { name: record.label || record.mode }),
    confirmLabel: translate('common.delete'),
  });
  if (confirmed) removeAnnotation(id);
}
