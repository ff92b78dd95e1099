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
