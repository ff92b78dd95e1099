// The short summary the properties panel shows of the open document.
import type { DocumentInfo } from '../services/ipc/records';
import { translate } from '../services/i18n';
import { documentName } from '../services/pathNames';

export interface PropertyRow {
  label: string;
  value: string;
}

/** Name (the title, else the file's name, else the id), author when there is one, and the sheet count. */
export function propertyRows(info: DocumentInfo): PropertyRow[] {
  const rows: PropertyRow[] = [{ label: translate('document.nameLabel'), value: documentName(info.title, info.source_path, info.id) }];
  if (info.author?.trim()) rows.push({ label: translate('document.authorLabel'), value: info.author });
  rows.push({ label: translate('document.pagesLabel'), value: String(info.page_count) });
  return rows;
}
