// Saving the document as DWFx with its annotations, and printing it; neither runs twice at once.
import { get } from 'svelte/store';
import { annotations, markAnnotationsSaved } from '../annotate/annotationStore';
import { sendableAnnotations } from '../measure/finiteMeasurements';
import { cancelledText } from '../services/ipc/commandResult';
import { printDocument, saveAsDwfx } from '../services/ipc/commands';
import { translate } from '../services/i18n';
import { notify } from '../services/notifications';
import { singleRun } from '../services/singleRun';
import { documentInfo } from '../services/viewerStores';
import { documentOrWarn } from './toolbarRules';

async function saveDocumentAsDwfx(): Promise<void> {
  const docId = documentOrWarn('export.noDocument');
  if (docId === null) return;
  const saving = get(annotations);
  const result = await saveAsDwfx(docId, sendableAnnotations(saving), get(documentInfo)?.source_path);
  if (result.success) {
    markAnnotationsSaved(saving);
    notify('success', translate('common.success'), translate('saveDwfx.success'));
  } else if (result.error !== cancelledText) notify('error', translate('common.error'), result.error || translate('saveDwfx.error'));
}

async function printCurrentDocument(): Promise<void> {
  const docId = documentOrWarn('print.noDocument');
  if (docId === null) return;
  const result = await printDocument(docId);
  if (result.success) notify('success', translate('common.success'), translate('print.success'));
  else notify('error', translate('common.error'), result.error || translate('print.error'));
}

export const saveRun = singleRun(saveDocumentAsDwfx);
export const printRun = singleRun(printCurrentDocument);
