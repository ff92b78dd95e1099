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
  documentOpening,
  layers,
  sheets,
  signatures,
  verificationFailure,
  verificationReports,
  type SheetEntry,
} from './viewerStores';
import { loadAnnotations } from '../annotate/annotationStore';
import { mayDiscardAnnotations } from '../annotate/annotationConfirmations';
import { resetCalibration } from '../measure/calibrationStore';
import { matchReports, worstVerdict, type Verdict } from '../panels/signatureReports';

/** A PDF's limited-support warning stays longer than other notices so it can be read. */
const warningNotificationMs = 12_000;

/** The newest open owns the stores; an older one that is still running stops writing. */
let latestOpen = 0;
/** Opens with a chosen file still loading: the Open buttons are busy while there are any. */
let opensLoading = 0;

export function sheetEntries(pageCount: number, names: readonly string[] | null): SheetEntry[] {
  return Array.from({ length: pageCount }, (_, index) => {
    const name = names?.[index];
    return { index, name: typeof name === 'string' && name !== '' ? name : `Página ${index + 1}` };
  });
}

/** Reports by signature part name. */
export function reportsByPart(reports: readonly VerificationReport[]): Map<string, VerificationReport> {
  return new Map(reports.map((report) => [report.part_name, report]));
}

/** The open notice: its kind and title follow the worst verdict of the document's signatures. */
export function openNotice(
  verdict: Verdict,
  name: string,
): { type: 'success' | 'warning' | 'error'; title: string; message: string } {
  if (verdict === 'invalid') return { type: 'error', title: 'Ficheiro aberto', message: `${name}: assinatura inválida` };
  if (verdict === 'failed') return { type: 'warning', title: 'Ficheiro aberto', message: `${name}: não foi possível verificar as assinaturas` };
  if (verdict === 'indeterminate')
    return { type: 'warning', title: 'Ficheiro aberto', message: `${name}: assinatura não verificada` };
  return { type: 'success', title: 'Ficheiro aberto', message: name };
}


function resetTools(info: DocumentInfo): void {
  loadAnnotations(info.annotations ?? []);
  resetCalibration();
  activeTool.set('select');
  annotateModeActive.set(false);
  // The first sheet comes with the document, so the sheet rules ask once, and never for a page of the
  // previous document; they fetch its layers.
  layers.set([]);
  // The sheets panel never lists the previous document's sheets under this one; names follow.
  sheets.set(sheetEntries(info.page_count, null));
  currentDocId.set(info.id);
  currentPage.set(0);
  documentInfo.set(info);
}

/** Opens `path`, or the file chosen in the open dialog; answers whether a document was opened. */
export async function openDocument(path?: string): Promise<boolean> {
  if (!(await mayDiscardAnnotations('open'))) return false;
  let loading = false;
  try {
    return await openChosen(path, () => {
      loading = true;
      documentOpening.set(++opensLoading > 0);
    });
  } finally {
    if (loading) documentOpening.set(--opensLoading > 0);
  }
}

async function openChosen(path: string | undefined, onChosen: () => void): Promise<boolean> {
  const ticket = ++latestOpen;
  const superseded = () => ticket !== latestOpen;

  const opened = await openFile(path, onChosen);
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
  let failure: string | null = null;
  if (found.length > 0) {
    // The bytes that were opened are verified, not whatever the path holds by now.
    const verified = await verifySignatures(info.id);
    if (superseded()) return true;
    if (verified.success) reports = reportsByPart(verified.data ?? []);
    else failure = verified.error || 'Erro ao verificar as assinaturas';
  }
  verificationReports.set(reports);
  verificationFailure.set(failure);
  const verdict = worstVerdict(matchReports(found, reports), failure);

  documentLoaded.set(true);
  if (documentPath) addRecentFile(documentPath);

  if (info.warning) {
    notify('warning', 'Formato com suporte limitado', info.warning, warningNotificationMs);
  } else {
    const notice = openNotice(verdict, documentName(info.title, documentPath, 'Documento'));
    notify(notice.type, notice.title, notice.message);
  }
  return true;
}
