// The shared state of one window's document view, sidebar and tools.
import { writable } from 'svelte/store';
import type { DocumentInfo, LayerInfo, SignatureInfo, VerificationReport } from './ipc/records';

export { themeMode, applyTheme, loadThemePreference } from './theme';

/** One sheet as the sheet list shows it. */
export interface SheetEntry {
  index: number;
  name: string;
}

export type SidebarTab = 'sheets' | 'layers' | 'properties' | 'signatures';
export type SelectionCursor = 'add' | 'remove' | 'toggle' | null;

export const currentDocId = writable('');
export const documentInfo = writable<DocumentInfo | null>(null);
export const documentLoaded = writable(false);
export const sheets = writable<SheetEntry[]>([]);
export const currentPage = writable(0);
export const layers = writable<LayerInfo[]>([]);
export const layerVersion = writable(0);
export const documentVersion = writable(0);
export const signatures = writable<SignatureInfo[]>([]);
/** Reports by signature part name. */
export const verificationReports = writable<Map<string, VerificationReport>>(new Map());
/** Why the open document's signatures could not be verified; null when they were, or it has none. */
export const verificationFailure = writable<string | null>(null);
export const sidebarTab = writable<SidebarTab>('sheets');
export const searchQuery = writable('');
export const activeTool = writable('select');
export const annotateModeActive = writable(false);
export const annotationsVisible = writable(true);
export const selectionCursor = writable<SelectionCursor>(null);
export const zoomLevel = writable(100);
/** True from the choice of a file to open until its document is shown (or the open failed). */
export const documentOpening = writable(false);
export const showSignDialog = writable(false);
export const showCalibrationDialog = writable(false);
