// Real drawings made by other programs: TAVRO_REAL_FILES, else ../shared/real-files beside the repository.
import { existsSync } from 'node:fs';
import { join, resolve } from 'node:path';

const repo = resolve(import.meta.dirname, '../../../..');

export const realFilesDir = resolve(repo, process.env.TAVRO_REAL_FILES ?? '../shared/real-files');

/** False on a machine without the folder: the tests that open real drawings are skipped. */
export const haveRealFiles = existsSync(realFilesDir);
if (!haveRealFiles) console.log(`real drawings expected in ${realFilesDir} (set TAVRO_REAL_FILES): their tests are skipped`);

export function realFile(name: string): string {
  return join(realFilesDir, name);
}
