// The open flow: a path or a dialog choice becomes the window's loaded document.
import { cancelledText } from './ipc/commandResult';
import { getPageNames, getSignatures, openFile, verifySignatures } from './ipc/commands';
import type { DocumentInfo, SignatureInfo, VerificationReport } from './ipc/records';
import { notify } from './notifications';
import { documentName } from './pathNames';
import { addRecentFile } from './recentFiles';
import {
  activeTool,
  annotateModeActive,
  currentDocId,
  currentPage,
  documentInfo,
  documentLoaded,
  layers,
  sheets,
  signatures,
  verificationReports,
  type SheetEntry,
} from './viewerStores';
import { loadAnnotations } from '../annotate/annotationStore';
import { mayDiscardAnnotations } from '../annotate/annotationConfirmations';
import { resetCalibration } from '../measure/calibrationStore';

/** A PDF's limited-support warning stays longer than other notices so it can be read. */
const warningNotificationMs = 12_000;

/** The newest open owns the stores; an older one that is still running stops writing. */
let latestOpen = 0;

export function sheetEntries(pageCount: number, names: readonly string[] | null): SheetEntry[] {
  return Array.from({ length: pageCount }, (_, index) => {
    const name = names?.[index];
    return { index, name: typeof name === 'string' && name !== '' ? name : `Página ${index + 1}` };
  });
}

export function reportsById(reports: readonly VerificationReport[]): Map<string, VerificationReport> {
  return new Map(reports.map((report) => [report.signature_id, report]));
}


function resetTools(info: DocumentInfo): void {
  loadAnnotations(info.annotations ?? []);
  resetCalibration();
  activeTool.set('select');
  annotateModeActive.set(false);
  // The first sheet comes with the document, so the sheet rules ask once, and never for a page of the
  // previous document; they fetch its layers.
  layers.set([]);
  currentDocId.set(info.id);
  currentPage.set(0);
  documentInfo.set(info);
}

/** Opens `path`, or the file chosen in the open dialog; answers whether a document was opened. */
export async function openDocument(path?: string): Promise<boolean> {
  if (!(await mayDiscardAnnotations('open'))) return false;
  const ticket = ++latestOpen;
  const superseded = () => ticket !== latestOpen;

  const opened = await openFile(path);
  if (!opened.success || !opened.data) {
    if (opened.error !== cancelledText) {
      notify('error', 'Erro', opened.error || 'Não foi possível abrir o ficheiro');
    }
    return false;
  }
  // The file did open; a newer open has taken the window over, so this one leaves the stores alone.
  if (superseded()) return true;
  const info = opened.data;
  resetTools(info);

  const names = await getPageNames(info.id);
  if (superseded()) return true;
  sheets.set(sheetEntries(info.page_count, names.success ? (names.data ?? null) : null));

  const signatureList = await getSignatures(info.id);
  if (superseded()) return true;
  const found: SignatureInfo[] = signatureList.success ? (signatureList.data ?? []) : [];
  signatures.set(found);

  const documentPath = path || info.source_path || '';
  let reports = new Map<string, VerificationReport>();
  if (documentPath && found.length > 0) {
    const verified = await verifySignatures(documentPath);
    if (superseded()) return true;
    if (verified.success) reports = reportsById(verified.data ?? []);
  }
  verificationReports.set(reports);

  documentLoaded.set(true);
  if (documentPath) addRecentFile(documentPath);

  if (info.warning) {
    notify('warning', 'Formato com suporte limitado', info.warning, warningNotificationMs);
  } else {
    notify('success', 'Ficheiro aberto', documentName(info.title, documentPath, 'Documento'));
  }
  return true;
}
