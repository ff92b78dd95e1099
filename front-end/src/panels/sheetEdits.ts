// Edits of the sheet list: each goes to the back-end first and changes the stores once accepted.
import { get } from 'svelte/store';
import { cancelledText } from '../services/ipc/commandResult';
import { appendPages, getPageNames, removePage, renamePage, reorderPages } from '../services/ipc/commands';
import { translate } from '../services/i18n';
import { notify } from '../services/notifications';
import { sheetEntries } from '../services/openDocument';
import { currentDocId, documentInfo, documentVersion, sheets, type SheetEntry } from '../services/viewerStores';
import { followSheetEdit, type SheetEdit } from './sheetRemap';
import { documentOrWarn } from './toolbarRules';

function renumbered(list: SheetEntry[]): SheetEntry[] {
  return list.map((sheet, index) => ({ ...sheet, index }));
}

/** The document an edit was made on is still the open one; answers for another are dropped. */
function stillOpen(docId: string): boolean {
  return get(currentDocId) === docId;
}

function applyOrderEdit(edit: SheetEdit, list: SheetEntry[]): void {
  followSheetEdit(edit);
  sheets.set(renumbered(list));
  documentInfo.update((info) => (info ? { ...info, page_count: list.length } : info));
  documentVersion.update((v) => v + 1);
}

/** Renames the sheet at `position`; a blank draft cancels without asking the back-end. */
export async function renameSheet(position: number, draft: string): Promise<void> {
  const docId = get(currentDocId);
  const name = draft.trim();
  if (name === '' || !docId) return;
  const result = await renamePage(docId, position, name);
  if (!result.success) {
    console.error('Erro ao renomear página:', result.error);
    return;
  }
  if (!stillOpen(docId)) return;
  sheets.update((list) => list.map((sheet, i) => (i === position ? { ...sheet, name } : sheet)));
}

/** Moves the sheet at `from` so that it ends at position `to`. */
export async function moveSheet(from: number, to: number): Promise<void> {
  const docId = get(currentDocId);
  if (!docId) return;
  const result = await reorderPages(docId, from, to);
  if (!result.success || !stillOpen(docId)) return;
  const list = [...get(sheets)];
  const [moved] = list.splice(from, 1);
  if (moved === undefined) return;
  list.splice(to, 0, moved);
  applyOrderEdit({ kind: 'move', from, to }, list);
}

/** True when the sheet may be offered for removal; the last sheet is refused with a warning. */
export function mayRemoveSheet(): boolean {
  if (get(sheets).length > 1) return true;
  notify('warning', translate('common.warning'), translate('sheets.removeCannot'));
  return false;
}

/** Removes the sheet at `position`, after the user confirmed it. */
export async function removeSheet(position: number): Promise<void> {
  const docId = get(currentDocId);
  if (!docId) return;
  const name = get(sheets)[position]?.name ?? '';
  const result = await removePage(docId, position);
  if (!result.success) {
    notify('error', translate('common.error'), result.error || 'remove_page failed');
    return;
  }
  if (!stillOpen(docId)) return;
  applyOrderEdit({ kind: 'remove', index: position }, get(sheets).filter((_, i) => i !== position));
  notify('success', translate('common.success'), `${translate('sheets.remove')} — "${name}"`);
}

/** Appends the sheets of a file chosen in the dialog after the document's own. */
export async function appendSheetsFromFile(): Promise<void> {
  const docId = documentOrWarn();
  if (docId === null) return;
  const result = await appendPages(docId);
  if (!result.success || !result.data) {
    if (result.error !== cancelledText) notify('error', translate('common.error'), result.error ?? '');
    return;
  }
  const info = result.data;
  const names = await getPageNames(docId);
  if (!stillOpen(docId)) return;
  sheets.set(sheetEntries(info.page_count, names.success ? (names.data ?? null) : null));
  // The answer after an append carries no source path; the document still comes from its file.
  documentInfo.update((previous) => ({ ...info, source_path: info.source_path ?? previous?.source_path }));
  documentVersion.update((v) => v + 1);
  notify('success', translate('common.success'), translate('toolbar.addPages'));
}
