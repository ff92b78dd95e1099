// Export, print and save from the toolbar, against the real back-end and checked with poppler.
import { execFileSync } from 'node:child_process';
import { existsSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { loopbackHostBuilt } from './support/loopbackHost';
import { openByDialog, sessionPerTest, type Session } from './support/session';
import { SHEET_SIZE, writeSheetSetDwfx } from './support/sheetSet';

let session: Session;
let page: Page;

function pdfinfo(path: string): string {
  return execFileSync('pdfinfo', [path], { encoding: 'utf8' });
}

/** Widths of the images of a PDF, page by page (pdfimages -list). */
function imageWidths(path: string): number[] {
  const rows = execFileSync('pdfimages', ['-list', path], { encoding: 'utf8' }).trim().split('\n').slice(2);
  return rows.map((row) => Number(row.trim().split(/\s+/)[3]));
}

async function openSheets(names: string[]): Promise<string> {
  const path = writeSheetSetDwfx(join(session.files, 'folhas.dwfx'), names.map((name) => ({ name, words: `folha ${name}` })));
  return openByDialog(session, path);
}

const notice = (type: string, text: string) => page.locator(`.notification.${type}`, { hasText: text });
const exportDialog = () => page.getByRole('dialog', { name: 'Exportar como PDF' });

describe.skipIf(!loopbackHostBuilt())('export, print and save', () => {
  sessionPerTest({
    started: (started) => {
      session = started;
      page = started.page;
    },
  });

  it('exports a selection of sheets as raster pages, showing the progress', async () => {
    await openSheets(['A', 'B', 'C']);
    await page.getByRole('button', { name: 'Exportar PDF', exact: true }).first().click();
    const dialog = exportDialog();
    await dialog.waitFor();
    // Every status line the dialog shows is kept, however briefly it stands.
    await page.evaluate(() => {
      const seen: string[] = [];
      (window as unknown as { seenProgress: string[] }).seenProgress = seen;
      new MutationObserver(() => {
        const status = document.querySelector('[role="status"]');
        if (status?.textContent) seen.push(status.textContent.trim());
      }).observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    await dialog.getByText('Imagem (recomendado)').click();
    await dialog.getByText('75 DPI — Rascunho').click();
    await dialog.locator('.pages input').nth(1).uncheck();
    expect(await dialog.getByText('Páginas a exportar (2/3)').count()).toBe(1);
    await session.screenshot('export-dialog.png');

    const out = join(session.files, 'selecção.pdf');
    await session.host.scriptDialogs(out);
    await dialog.getByRole('button', { name: 'Exportar PDF' }).click();
    await notice('success', 'Exportação concluída').waitFor();
    expect(await dialog.count()).toBe(0);

    expect(pdfinfo(out)).toMatch(/Pages:\s+2\n/);
    expect(imageWidths(out)).toEqual([Math.round((SHEET_SIZE.width * 75) / 96), Math.round((SHEET_SIZE.width * 75) / 96)]);
    const seen = await page.evaluate(() => (window as unknown as { seenProgress: string[] }).seenProgress);
    expect(seen).toContain('Folha 1 de 2');

    // Reopened: raster and 75 dpi kept, every sheet ticked again.
    await page.getByRole('button', { name: 'Exportar PDF', exact: true }).first().click();
    expect(await dialog.getByText('Páginas a exportar (3/3)').count()).toBe(1);
    expect(await dialog.getByLabel('75 DPI — Rascunho').isChecked()).toBe(true);
    await page.keyboard.press('Escape');
    expect(await dialog.count()).toBe(0);
  });

  it('exports a vector PDF whose measurements carry their labels', async () => {
    const mm = (25.4 / 96) * 100;
    const records = [
      { id: 'd', mode: 'line', pageIndex: 0, points: [{ x: 100, y: 100 }, { x: 500, y: 100 }], measurement: 400 * mm, label: '10.58 m', segmentLabels: ['10.58 m'], scaleXamlToMm: mm },
      { id: 'a', mode: 'polygon', pageIndex: 0, points: [{ x: 100, y: 300 }, { x: 400, y: 300 }, { x: 400, y: 500 }, { x: 100, y: 500 }], measurement: 1, label: '4.18 m²', perimeterLabel: '8.47 m', scaleXamlToMm: mm },
    ];
    await openByDialog(session, writeSheetSetDwfx(join(session.files, 'medidas.dwfx'), [{ name: 'Planta' }], [], records));
    await page.locator('svg[aria-label="Camada de anotações de medição"] g.annotation').nth(1).waitFor();
    await page.getByRole('button', { name: 'Exportar PDF', exact: true }).first().click();
    const dialog = exportDialog();
    await dialog.getByText('Vectorial (experimental)').click();
    const out = join(session.files, 'medidas.pdf');
    await session.host.scriptDialogs(out);
    await dialog.getByRole('button', { name: 'Exportar PDF' }).click();
    await notice('success', 'Exportação concluída').waitFor();

    const words = execFileSync('pdftotext', [out, '-'], { encoding: 'utf8' });
    for (const label of ['10.58 m', 'A = 4.18 m²', 'P = 8.47 m']) expect(words, label).toContain(label);
  });

  it('prints through the system viewer with a private file', async () => {
    await openSheets(['A', 'B']);
    await page.getByRole('button', { name: 'Imprimir', exact: true }).dblclick();
    await notice('success', 'A abrir visualizador do sistema para impressão').waitFor();
    const opened = (await session.host.log()).openPath as string[];
    expect(opened).toHaveLength(1);
    expect(opened[0]).toMatch(/tavro2d-print-\d+\/tavro_print_\d+(_\d+)?\.pdf$/);
    expect(statSync(opened[0]).mode & 0o777).toBe(0o600);
    expect(pdfinfo(opened[0])).toMatch(/Pages:\s+2\n/);
  });

  it('saves as DWFx once for a double click, and as a vector PDF', async () => {
    const docId = await openSheets(['A', 'B']);
    const first = join(session.files, 'primeiro.dwfx');
    const second = join(session.files, 'segundo.dwfx');
    await session.host.scriptDialogs(first, second);
    await page.getByRole('button', { name: 'Guardar DWFx', exact: true }).dblclick();
    await notice('success', 'DWFx guardado com sucesso').waitFor();
    const saves = ((await session.host.log()).dialogs as { kind: string }[]).filter((d) => d.kind === 'save');
    expect(saves).toHaveLength(1);
    expect(existsSync(first)).toBe(true);
    expect(existsSync(second)).toBe(false);

    const pdf = join(session.files, 'vector.pdf');
    const answer = await page.evaluate(
      ([docId, pdf]) => window.__TAVRO_IPC__!.invoke('save_as_pdf', { docId, outputPath: pdf, pageIndices: [1] }),
      [docId, pdf] as const,
    );
    expect(answer).toBeNull();
    expect(pdfinfo(pdf)).toMatch(/Pages:\s+1\n/);
  });
});
