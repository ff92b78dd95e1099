// One wrapper per back-end command; each answers a CommandResult and never throws.
import { cancelled, guarded, runCommand, type CommandResult } from './commandResult';
import { appendPagesDialog, besideSource, openDocumentDialog, saveDwfxDialog } from './dialogs';
import { openFileDialog, saveFileDialog } from './invoke';
import type {
  AnnotationInfo,
  CertificateInfo,
  CompareDocumentPairs,
  ComparePagesGeometry,
  ComparePagesSvg,
  DocumentInfo,
  LayerInfo,
  ReaderInfo,
  ScaleFactorInfo,
  SignatureInfo,
  VerificationReport,
} from './records';
import type { OpenDialogOptions } from './bridge';

export const defaultTolerance = 0.5;

/** An annotation as the front-end holds it: the exchanged record plus its selection flag. */
export type HeldAnnotation = AnnotationInfo & { selected?: boolean };

/**
 * The list the save and export commands receive: always the whole current list, an empty one
 * included, so that removed annotations do not come back from the file; without `selected`.
 */
export function annotationsForBackEnd(list: readonly HeldAnnotation[]): AnnotationInfo[] {
  return list.map((annotation) => {
    const copy: HeldAnnotation = { ...annotation };
    delete copy.selected;
    return copy;
  });
}

/** The given path, or the one chosen in the open dialog; null when the dialog was cancelled. */
async function chosenPath(path: string | undefined, dialog: OpenDialogOptions): Promise<string | null> {
  if (typeof path === 'string' && path !== '') return path;
  const choice = await openFileDialog(dialog);
  return typeof choice === 'string' ? choice : null;
}

/** `onChosen` is told once there is a file to open, before it is read. */
export function openFile(path?: string, onChosen?: () => void): Promise<CommandResult<DocumentInfo>> {
  return guarded(async () => {
    const chosen = await chosenPath(path, openDocumentDialog);
    if (chosen === null) return cancelled();
    onChosen?.();
    return runCommand<DocumentInfo>('open_file', { path: chosen });
  });
}

export function getPageNames(docId: string) {
  return runCommand<string[]>('get_page_names', { docId });
}

export function getPageTexts(docId: string) {
  return runCommand<string[]>('get_page_texts', { docId });
}

export function getPageSvg(docId: string, pageIndex: number) {
  return runCommand<string>('get_page_svg', { docId, pageIndex });
}

export function getPageGeometryBin(docId: string, pageIndex: number, tolerance = defaultTolerance) {
  return runCommand<ArrayBuffer>('get_page_geometry_bin', { docId, pageIndex, tolerance });
}

/** A sheet's geomBin for its thumbnail: the back-end does not keep it, so the canvas's sheets stay cached. */
export function getThumbnailGeometryBin(docId: string, pageIndex: number, tolerance: number) {
  return runCommand<ArrayBuffer>('get_page_geometry_bin', { docId, pageIndex, tolerance, cache: false });
}

/** The program of a font that a sheet's geomBin names by family alone. */
export function getFont(docId: string, pageIndex: number, family: string) {
  return runCommand<ArrayBuffer>('get_font', { docId, pageIndex, family });
}

export function getLayers(docId: string, pageIndex: number) {
  return runCommand<LayerInfo[]>('get_layers', { docId, pageIndex });
}

export function setLayerVisibility(docId: string, pageIndex: number, layerName: string, visible: boolean) {
  return runCommand<never>('set_layer_visibility', { docId, pageIndex, layerName, visible }, 'nothing');
}

export function getPageScaleFactor(docId: string, pageIndex: number) {
  return runCommand<ScaleFactorInfo>('get_page_scale_factor', { docId, pageIndex });
}

export function appendPages(docId: string, path?: string): Promise<CommandResult<DocumentInfo>> {
  return guarded(async () => {
    const chosen = await chosenPath(path, appendPagesDialog);
    if (chosen === null) return cancelled();
    return runCommand<DocumentInfo>('append_pages_from_file', { docId, path: chosen });
  });
}

export function reorderPages(docId: string, from: number, to: number) {
  return runCommand<never>('reorder_pages', { docId, from, to }, 'nothing');
}

export function renamePage(docId: string, pageIndex: number, newName: string) {
  return runCommand<never>('rename_page', { docId, pageIndex, newName }, 'nothing');
}

export function removePage(docId: string, index: number) {
  return runCommand<never>('remove_page', { docId, index }, 'nothing');
}

/** The arguments of `export_pdf`; `exportId` names the run for its progress events and `cancel_export`. */
export interface ExportPdfArgs {
  docId: string;
  outputPath: string;
  dpi: number;
  pageIndices: number[] | null;
  vectorial: boolean;
  annotations: AnnotationInfo[];
  exportId?: string;
}

export function exportPdf(args: ExportPdfArgs) {
  return runCommand<never>('export_pdf', { ...args }, 'nothing');
}

/** Asks the running export to stop after its current sheet; answers whether one ran under that id. */
export function cancelExport(exportId: string) {
  return runCommand<boolean>('cancel_export', { exportId });
}

export function printDocument(docId: string) {
  return runCommand<never>('print_document', { docId }, 'nothing');
}

export function saveAsDwfx(
  docId: string,
  annotations: readonly HeldAnnotation[],
  sourcePath?: string | null,
): Promise<CommandResult<never>> {
  return guarded(async () => {
    const outputPath = await saveFileDialog(besideSource(saveDwfxDialog, sourcePath));
    if (outputPath === null) return cancelled();
    return runCommand<never>(
      'save_as_dwfx',
      { docId, outputPath, annotations: annotationsForBackEnd(annotations) },
      'nothing',
    );
  });
}

export function getSignatures(docId: string) {
  return runCommand<SignatureInfo[]>('get_signatures', { docId });
}

/** The signatures of the file the document was read from, when it still holds the bytes that were read. */
export function verifySignatures(docId: string) {
  return runCommand<VerificationReport[]>('verify_signatures', { docId });
}

export function listSmartCardReaders() {
  return runCommand<ReaderInfo[]>('list_smart_card_readers');
}

export function listCertificates() {
  return runCommand<CertificateInfo[]>('list_certificates');
}

export function signDocument(
  docId: string,
  outputPath: string,
  pin: string,
  reason?: string | null,
  certificateSerial?: string | null,
) {
  return runCommand<SignatureInfo>('sign_document', {
    docId,
    outputPath,
    pin,
    reason: reason ?? null,
    certificateSerial: certificateSerial ?? null,
  });
}

export function cmdSignInit(
  docId: string,
  outputPath: string,
  phone: string,
  pin: string,
  reason: string | null,
  appId: string,
  staging: boolean,
) {
  return runCommand<[CertificateInfo, string]>('cmd_sign_init', { docId, outputPath, phone, pin, reason, appId, staging });
}

export function cmdSignComplete(processId: string, otp: string, appId: string, staging: boolean) {
  return runCommand<SignatureInfo>('cmd_sign_complete', { processId, otp, appId, staging });
}

export function compareGetPagesSvg(docAPath: string, sheetAIdx: number, docBPath: string, sheetBIdx: number) {
  return runCommand<ComparePagesSvg>('cmd_compare_get_pages_svg', { docAPath, sheetAIdx, docBPath, sheetBIdx });
}

export function compareGetPagesGeometry(
  docAPath: string,
  sheetAIdx: number,
  docBPath: string,
  sheetBIdx: number,
  tolerance = defaultTolerance,
) {
  return runCommand<ComparePagesGeometry>('cmd_compare_get_pages_geometry', {
    docAPath,
    sheetAIdx,
    docBPath,
    sheetBIdx,
    tolerance,
  });
}

export function compareGetDocumentPairs(docAPath: string, docBPath: string) {
  return runCommand<CompareDocumentPairs>('cmd_compare_get_document_pairs', { docAPath, docBPath });
}

export function openNewWindow() {
  return runCommand<never>('open_new_window', {}, 'nothing');
}
