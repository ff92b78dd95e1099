// What the toolbar's buttons may do, and when.
import { get } from 'svelte/store';
import { translate } from '../services/i18n';
import { notify } from '../services/notifications';
import { currentDocId, documentLoaded } from '../services/viewerStores';

export function annotationToggleEnabled(loaded: boolean, annotationCount: number): boolean {
  return loaded && annotationCount > 0;
}

/** Control or Command with "f": the window's find shortcut. */
export function isFindShortcut(event: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey'>): boolean {
  return (event.ctrlKey || event.metaKey) && (event.key === 'f' || event.key === 'F');
}

/** The open document's id; without one, a warning with `messageKey` and null. */
export function documentOrWarn(messageKey = 'export.noDocument'): string | null {
  const docId = get(currentDocId);
  if (get(documentLoaded) && docId) return docId;
  notify('warning', translate('common.warning'), translate(messageKey));
  return null;
}
