// The compare setup dialog's logic: the two slots, their source choices, loading a file into a slot
// and when a comparison may start.
import { invokeCommand } from '../services/ipc/invoke';
import { errorText } from '../services/ipc/commandResult';
import type { DocumentInfo } from '../services/ipc/records';
import { pathFileName } from '../services/pathNames';
import type { RecentFile } from '../services/recentFiles';
import type { CompareMode } from './compareState';

export interface SlotSheet {
  index: number;
  name: string;
}

export type SlotStatus = 'idle' | 'loading' | 'ready' | 'error';

export interface CompareSlot {
  path: string;
  label: string;
  sheets: SlotSheet[];
  sheetIdx: number;
  status: SlotStatus;
  errorMsg: string;
}

/** The window's open document, as the dialog offers it. */
export interface CurrentDocument {
  path: string;
  name: string;
  sheets: SlotSheet[];
}

export const emptySlot: Readonly<CompareSlot> = Object.freeze({
  path: '',
  label: '',
  sheets: [],
  sheetIdx: 0,
  status: 'idle',
  errorMsg: '',
});

/** How many recent files the source choices offer. */
export const RECENT_CHOICES = 5;

/** The label of a file chosen for a slot: its file name, or the whole path when that is empty. */
export function slotLabel(path: string): string {
  return pathFileName(path) || path;
}

/** The open document's name: its title when it has one, else its file name. */
export function currentDocumentName(title: string | null | undefined, path: string): string {
  return title && title.trim() !== '' ? title : pathFileName(path);
}

export function currentSlot(current: CurrentDocument, sheetIdx = 0): CompareSlot {
  return {
    path: current.path,
    label: current.name || current.path,
    sheets: current.sheets.map((s) => ({ ...s })),
    sheetIdx,
    status: 'ready',
    errorMsg: '',
  };
}

/** The slots an opening of the dialog starts with: the open document twice, or nothing. */
export function initialSlots(current: CurrentDocument | null): { a: CompareSlot; b: CompareSlot } {
  if (current === null || current.path === '' || current.sheets.length === 0) return { a: { ...emptySlot }, b: { ...emptySlot } };
  return { a: currentSlot(current, 0), b: currentSlot(current, current.sheets.length > 1 ? 1 : 0) };
}

export interface SourceChoice {
  value: string;
  label: string;
  disabled?: boolean;
}

export interface SourceGroup {
  /** null for the entries shown without a group. */
  label: string | null;
  choices: SourceChoice[];
}

export interface SourceTexts {
  current: string;
  recent: string;
  pick: string;
}

export const PICK = 'pick';
export const CURRENT = 'current';
const RECENT_PREFIX = 'recent:';

export function recentValue(path: string): string {
  return `${RECENT_PREFIX}${path}`;
}

/** The path of a "recent:{path}" value; null for any other value. */
export function recentPath(value: string): string | null {
  return value.startsWith(RECENT_PREFIX) ? value.slice(RECENT_PREFIX.length) : null;
}

/** The recent files the choices offer: the first five other than the open document. */
export function recentChoices(recent: readonly RecentFile[], currentPath: string | null): RecentFile[] {
  return recent.filter((r) => r.path !== currentPath).slice(0, RECENT_CHOICES);
}

/** The drop-down of a slot's source, in the order the dialog lists it. */
export function sourceGroups(
  slot: CompareSlot,
  current: CurrentDocument | null,
  recent: readonly RecentFile[],
  texts: SourceTexts,
): SourceGroup[] {
  const groups: SourceGroup[] = [];
  const currentPath = current?.path || null;
  if (slot.path === '') groups.push({ label: null, choices: [{ value: '', label: '—', disabled: true }] });
  if (currentPath !== null) groups.push({ label: texts.current, choices: [{ value: CURRENT, label: current!.name || currentPath }] });
  const offered = recentChoices(recent, currentPath);
  if (offered.length > 0) {
    groups.push({ label: texts.recent, choices: offered.map((r) => ({ value: recentValue(r.path), label: r.name })) });
  }
  if (slot.path !== '' && slot.path !== currentPath && !offered.some((r) => r.path === slot.path)) {
    groups.push({ label: slot.label, choices: [{ value: recentValue(slot.path), label: slot.label }] });
  }
  groups.push({ label: '—', choices: [{ value: PICK, label: texts.pick }] });
  return groups;
}

/** The source a slot shows as chosen. */
export function selectedSource(slot: CompareSlot, currentPath: string | null): string {
  if (slot.path === '') return '';
  return slot.path === currentPath ? CURRENT : recentValue(slot.path);
}

export function loadingSlot(path: string): CompareSlot {
  return { path, label: slotLabel(path), sheets: [], sheetIdx: 0, status: 'loading', errorMsg: '' };
}

/** The sheets of a document by its names, one per page; a missing or empty name reads "Página n". */
export function slotSheets(pageCount: number, names: readonly unknown[]): SlotSheet[] {
  const count = Number.isInteger(pageCount) && pageCount > 0 ? pageCount : 0;
  const sheets: SlotSheet[] = [];
  for (let i = 0; i < count; i++) {
    const name = names[i];
    sheets.push({ index: i, name: typeof name === 'string' && name !== '' ? name : `Página ${i + 1}` });
  }
  return sheets;
}

/** Opens a file for a slot and lists its sheets; a failure gives the slot in the error state. */
export async function loadSlot(path: string): Promise<CompareSlot> {
  const label = slotLabel(path);
  try {
    const info = await invokeCommand<DocumentInfo>('open_file', { path });
    const names = await invokeCommand<unknown[]>('get_page_names', { docId: info.id });
    return { path, label, sheets: slotSheets(info.page_count, Array.isArray(names) ? names : []), sheetIdx: 0, status: 'ready', errorMsg: '' };
  } catch (e) {
    return { path, label, sheets: [], sheetIdx: 0, status: 'error', errorMsg: errorText(e) };
  }
}

function ready(slot: CompareSlot): boolean {
  return slot.status === 'ready' && slot.path !== '';
}

export function canStart(a: CompareSlot, b: CompareSlot, starting: boolean): boolean {
  return ready(a) && ready(b) && !starting;
}

/** True when "sheet" mode would compare one sheet with itself. */
export function sameSheetChosen(mode: CompareMode, a: CompareSlot, b: CompareSlot): boolean {
  return mode === 'sheet' && a.path !== '' && a.path === b.path && a.sheetIdx === b.sheetIdx;
}
