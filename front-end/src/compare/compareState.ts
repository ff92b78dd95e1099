// The running comparison of two sheets or two documents, its display settings and the actions that
// change it; null while none runs.
import { get, writable } from 'svelte/store';
import { compareGetDocumentPairs, compareGetPagesSvg } from '../services/ipc/commands';
import type { CommandResult } from '../services/ipc/commandResult';
import type { ComparePagePair, ComparePagesSvg } from '../services/ipc/records';

export type BlendMode = 'multiply' | 'normal';
export type SplitMode = 'overlay' | 'split-h' | 'split-v';
export type CompareMode = 'sheet' | 'document';

export interface CompareSettings {
  colorA: string;
  colorB: string;
  opacityA: number;
  opacityB: number;
  orderAOnTop: boolean;
  blendMode: BlendMode;
  useOriginalColorsA: boolean;
  useOriginalColorsB: boolean;
  splitMode: SplitMode;
  splitPercent: number;
}

export interface CompareState extends CompareSettings {
  mode: CompareMode;
  docAPath: string;
  docBPath: string;
  sheetA: number;
  sheetB: number;
  result: ComparePagesSvg | null;
  pages: ComparePagePair[];
  fileAName: string;
  fileBName: string;
  currentPageIdx: number;
}

export type StartAnswer = { ok: true } | { ok: false; error: string };

export const defaultCompareSettings: Readonly<CompareSettings> = Object.freeze({
  colorA: '#dc2626',
  colorB: '#2563eb',
  opacityA: 1,
  opacityB: 1,
  orderAOnTop: false,
  blendMode: 'multiply',
  useOriginalColorsA: false,
  useOriginalColorsB: false,
  splitMode: 'overlay',
  splitPercent: 50,
});

export const unknownErrorText = 'Erro desconhecido';
export const noPairsText = 'Documentos sem páginas para comparar';

export const compareState = writable<CompareState | null>(null);

/** The settings of the last comparison in this window: a new one starts with them. */
let lastCompareSettings: CompareSettings = { ...defaultCompareSettings };

function settingsOf(state: CompareSettings): CompareSettings {
  return {
    colorA: state.colorA,
    colorB: state.colorB,
    opacityA: state.opacityA,
    opacityB: state.opacityB,
    orderAOnTop: state.orderAOnTop,
    blendMode: state.blendMode,
    useOriginalColorsA: state.useOriginalColorsA,
    useOriginalColorsB: state.useOriginalColorsB,
    splitMode: state.splitMode,
    splitPercent: state.splitPercent,
  };
}

/** The settings a new comparison starts with. */
export function getLastCompareSettings(): CompareSettings {
  return { ...lastCompareSettings };
}

/** Back to the first comparison's settings (a new window; tests). */
export function resetCompareSettings(): void {
  lastCompareSettings = { ...defaultCompareSettings };
  compareState.set(null);
}

export function getCompareState(): CompareState | null {
  return get(compareState);
}

function failure(result: CommandResult<unknown>): StartAnswer {
  return { ok: false, error: result.error ?? unknownErrorText };
}

export async function startSheetCompare(pathA: string, sheetA: number, pathB: string, sheetB: number): Promise<StartAnswer> {
  const answer = await compareGetPagesSvg(pathA, sheetA, pathB, sheetB);
  if (!answer.success || answer.data === undefined || answer.data === null) return failure(answer);
  const result = answer.data;
  compareState.set({
    ...getLastCompareSettings(),
    mode: 'sheet',
    docAPath: pathA,
    docBPath: pathB,
    sheetA,
    sheetB,
    result,
    pages: [],
    fileAName: result.file_a_name,
    fileBName: result.file_b_name,
    currentPageIdx: 0,
  });
  return { ok: true };
}

export async function startDocumentCompare(pathA: string, pathB: string): Promise<StartAnswer> {
  const answer = await compareGetDocumentPairs(pathA, pathB);
  if (!answer.success || answer.data === undefined || answer.data === null) return failure(answer);
  const pairs = Array.isArray(answer.data.pairs) ? answer.data.pairs : [];
  if (pairs.length === 0) return { ok: false, error: noPairsText };
  compareState.set({
    ...getLastCompareSettings(),
    mode: 'document',
    docAPath: pathA,
    docBPath: pathB,
    sheetA: 0,
    sheetB: 0,
    result: null,
    pages: pairs,
    fileAName: answer.data.file_a_name,
    fileBName: answer.data.file_b_name,
    currentPageIdx: 0,
  });
  return { ok: true };
}

/** Applies `change` to the running comparison and remembers its settings; nothing while none runs. */
function change(edit: (state: CompareState) => CompareState): void {
  const state = get(compareState);
  if (state === null) return;
  const next = edit(state);
  lastCompareSettings = settingsOf(next);
  compareState.set(next);
}

export function exitCompare(): void {
  const state = get(compareState);
  if (state === null) return;
  lastCompareSettings = settingsOf(state);
  compareState.set(null);
}

export function updateCompare(fields: Partial<CompareState>): void {
  change((state) => ({ ...state, ...fields }));
}

export function toggleCompareOrder(): void {
  change((state) => ({ ...state, orderAOnTop: !state.orderAOnTop }));
}

/** Exchanges the tints; the own-colour ticks and the opacities stay with their documents. */
export function swapCompareColors(): void {
  change((state) => ({ ...state, colorA: state.colorB, colorB: state.colorA }));
}

export function goToComparePair(index: number): void {
  const state = get(compareState);
  if (state === null || state.mode !== 'document' || state.pages.length === 0) return;
  const clamped = Math.min(Math.max(Math.trunc(index), 0), state.pages.length - 1);
  if (clamped === state.currentPageIdx) return;
  compareState.set({ ...state, currentPageIdx: clamped });
}
