// What the toolbar's buttons may do, and when.
import { get } from 'svelte/store';
import type { DocumentInfo } from '../services/ipc/records';
import { translate } from '../services/i18n';
import { notify } from '../services/notifications';
import { currentDocId, documentLoaded } from '../services/viewerStores';

export function annotationToggleEnabled(loaded: boolean, annotationCount: number): boolean {
  return loaded && annotationCount > 0;
}

/** The name the compare setup shows for the open document: its title, else its file name. */
export function compareDisplayName(info: DocumentInfo | null): string {
  if (info?.title && info.title.trim() !== '') return info.title;
  const path = info?.source_path ?? '';
  return path.slice(path.lastIndexOf('/') + 1);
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
