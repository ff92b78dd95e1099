// The choices of the PDF export dialog and the export they make.
import { get } from 'svelte/store';
import { annotations } from '../annotate/annotationStore';
import { sendableAnnotations } from '../measure/finiteMeasurements';
import { cancelledText } from '../services/ipc/commandResult';
import { annotationsForBackEnd, exportPdf, type ExportPdfArgs, type HeldAnnotation } from '../services/ipc/commands';
import { besideSource, exportPdfDialog } from '../services/ipc/dialogs';
import { saveFileDialog } from '../services/ipc/invoke';
import { shellBridge } from '../services/ipc/bridge';
import { translate } from '../services/i18n';
import { notify } from '../services/notifications';

export type ExportMode = 'vectorial' | 'raster';

/** The raster resolutions offered, in order (fixed texts). */
export const resolutions = [
  { dpi: 75, label: '75 DPI — Rascunho' },
  { dpi: 150, label: '150 DPI — Standard' },
  { dpi: 300, label: '300 DPI — Alta qualidade' },
] as const;

/** The answer of an export stopped by the user. */
export const exportCancelledText = 'Exportação cancelada';

export function allPositions(count: number): Set<number> {
  return new Set(Array.from({ length: count }, (_, i) => i));
}

/** The selection with the position ticked or unticked. */
export function toggledPosition(selected: ReadonlySet<number>, position: number): Set<number> {
  const next = new Set(selected);
  if (next.has(position)) next.delete(position);
  else next.add(position);
  return next;
}

export interface ExportChoices {
  docId: string;
  outputPath: string;
  mode: ExportMode;
  resolution: number;
  selected: ReadonlySet<number>;
  sheetCount: number;
  annotations: readonly HeldAnnotation[];
  exportId?: string;
}

/** `export_pdf`'s arguments: every sheet as null, and the whole annotation list. */
export function exportArguments(choices: ExportChoices): ExportPdfArgs {
  const positions = [...choices.selected].sort((a, b) => a - b);
  return {
    docId: choices.docId,
    outputPath: choices.outputPath,
    dpi: choices.resolution,
    pageIndices: positions.length === choices.sheetCount ? null : positions,
    vectorial: choices.mode === 'vectorial',
    annotations: annotationsForBackEnd(choices.annotations),
    exportId: choices.exportId,
  };
}

export interface ExportProgress {
  done: number;
  total: number;
}

let exportCounter = 0;

function progressOf(payload: unknown, exportId: string): ExportProgress | null {
  if (typeof payload !== 'object' || payload === null) return null;
  const event = payload as Record<string, unknown>;
  if (event.exportId !== exportId || typeof event.done !== 'number' || typeof event.total !== 'number') return null;
  return { done: event.done, total: event.total };
}

export interface ExportRun {
  docId: string;
  mode: ExportMode;
  resolution: number;
  selected: ReadonlySet<number>;
  sheetCount: number;
  /** The document's file, beside which the export is proposed. */
  sourcePath?: string | null;
  /** Called once the file is chosen, with the id the run can be stopped by. */
  onStart: (exportId: string) => void;
  onProgress: (progress: ExportProgress) => void;
}

/**
 * One export: the save dialog, then `export_pdf` with its progress; the outcome is notified. Answers
 * true when the file was written (the dialog then closes).
 */
export async function runPdfExport(run: ExportRun): Promise<boolean> {
  if (run.selected.size === 0) {
    notify('warning', translate('common.warning'), translate('export.noPages'));
    return false;
  }
  const outputPath = await saveFileDialog(besideSource(exportPdfDialog, run.sourcePath)).catch(() => null);
  if (outputPath === null) return false;
  const exportId = `export-${Date.now()}-${++exportCounter}`;
  const unlisten = await shellBridge().listen('export-progress', (payload) => {
    const progress = progressOf(payload, exportId);
    if (progress) run.onProgress(progress);
  });
  run.onStart(exportId);
  try {
    const result = await exportPdf(
      exportArguments({ ...run, outputPath, annotations: sendableAnnotations(get(annotations)), exportId }),
    );
    if (result.success) {
      notify('success', translate('common.success'), translate('export.success'));
      return true;
    }
    if (result.error === exportCancelledText) notify('warning', translate('common.warning'), translate('export.cancelled'));
    else if (result.error !== cancelledText) notify('error', translate('common.error'), result.error ?? translate('export.error'));
    return false;
  } finally {
    unlisten();
  }
}
