// The options of every file dialog of the application, kept together so they stay alike.
import type { OpenDialogOptions, SaveDialogOptions } from './bridge';

const drawingExtensions = ['dwf', 'dwfx', 'pdf'];

export const openDocumentDialog: OpenDialogOptions = {
  multiple: false,
  filters: [{ name: 'Documentos suportados (DWF, DWFx, PDF)', extensions: drawingExtensions }],
};

export const appendPagesDialog: OpenDialogOptions = openDocumentDialog;

export const saveDwfxDialog: SaveDialogOptions = {
  filters: [{ name: 'DWFx', extensions: ['dwfx'] }],
  defaultPath: 'documento.dwfx',
};

export const compareSourceDialog: OpenDialogOptions = {
  multiple: false,
  filters: [{ name: 'Ficheiros DWF/PDF', extensions: drawingExtensions }],
};

export const exportPdfDialog: SaveDialogOptions = {
  filters: [{ name: 'PDF', extensions: ['pdf'] }],
  defaultPath: 'documento.pdf',
};

export const saveSignedDialog: SaveDialogOptions = {
  filters: [{ name: 'DWFx Assinado', extensions: ['dwfx'] }],
  defaultPath: 'documento_assinado.dwfx',
};

/**
 * The save dialog's options proposing the source's own name and folder: "planta.dwf" gives
 * "planta{suffix}.{extension}" beside it, the extension being the dialog's first. Without a source the
 * options stay as they are.
 */
export function besideSource(options: SaveDialogOptions, sourcePath: string | null | undefined, suffix = ''): SaveDialogOptions {
  if (!sourcePath) return options;
  const cut = Math.max(sourcePath.lastIndexOf('/'), sourcePath.lastIndexOf('\\')) + 1;
  const name = sourcePath.slice(cut);
  const dot = name.lastIndexOf('.');
  const stem = dot > 0 ? name.slice(0, dot) : name;
  if (stem === '') return options;
  const extension = options.filters?.[0]?.extensions[0] ?? '';
  return { ...options, defaultPath: `${sourcePath.slice(0, cut)}${stem}${suffix}.${extension}` };
}
