// The toolbar and the sidebar panels in the application's page, against the real back-end.
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { loopbackHostBuilt } from './support/loopbackHost';
import { haveRealFiles } from './support/realFiles';
import { openByDialog, sessionPerTest, type Session } from './support/session';
import { writeSheetSetDwfx, type SignaturePartSpec, type SheetSpec } from './support/sheetSet';
import { lastPaint, waitForPaintAfter } from './viewer/canvasProbe';

const HOSTILE_NAME = '<img src=x onerror=alert(1)>';
const RED = '#ff0000';
const BLUE = '#0000ff';
const square = { x: 100, y: 150, size: 400 };

const threeSheets: SheetSpec[] = [
  { name: 'A', words: 'planta do piso', layers: [{ name: 'Paredes', color: RED, square }, { name: 'Cotas', color: BLUE, square: { x: 600, y: 150, size: 200 } }] },
  { name: 'B', words: 'escada helicoidal' },
  { name: 'C', words: 'alçado norte' },
];

let session: Session;
let page: Page;
let dialogs: string[];

const open = (path: string) => openByDialog(session, path);

function sheetSet(name: string, sheets: SheetSpec[], signatures: SignaturePartSpec[] = []): string {
  return writeSheetSetDwfx(join(session.files, name), sheets, signatures);
}

const tab = (name: string) => page.getByRole('button', { name, exact: true });
const rowNames = () => page.locator('.sheet-row .name').allTextContents();
const thumbnails = { count: () => page.locator('.tile .thumbnail canvas').count() };

/** Pixels of the drawing canvas, or of every thumbnail, within 60 of the colour. */
function colourPixels(target: 'canvas' | 'thumbnails', hex: string): Promise<number> {
  return page.evaluate(
    ([target, hex]) => {
      const want = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
      const near = (d: Uint8ClampedArray) => {
        let n = 0;
        for (let i = 0; i < d.length; i += 4) {
          if (d[i + 3] > 200 && Math.abs(d[i] - want[0]) + Math.abs(d[i + 1] - want[1]) + Math.abs(d[i + 2] - want[2]) < 60) n++;
        }
        return n;
      };
      if (target === 'canvas') {
        const c = document.querySelector<HTMLCanvasElement>('.perf-canvas canvas')!;
        return near(c.getContext('2d')!.getImageData(0, 0, c.width, c.height).data);
      }
      let n = 0;
      for (const c of document.querySelectorAll<HTMLCanvasElement>('.tile .thumbnail canvas')) {
        n += near(c.getContext('2d')!.getImageData(0, 0, c.width, c.height).data);
      }
      return n;
    },
    [target, hex] as const,
  );
}

function backEnd<T>(command: string, args: Record<string, unknown>): Promise<T> {
  return page.evaluate(([command, args]) => window.__TAVRO_IPC__!.invoke(command, args) as Promise<T>, [command, args] as const);
}

describe.skipIf(!loopbackHostBuilt())('toolbar and sidebar panels', () => {
  sessionPerTest({
    started: (started) => {
      session = started;
      page = started.page;
      dialogs = [];
      page.on('dialog', (dialog) => {
        dialogs.push(dialog.message());
        void dialog.dismiss();
      });
    },
  });

  it('moves the first sheet below the third by dragging and keeps the current sheet', async () => {
    const docId = await open(sheetSet('abc.dwfx', threeSheets));
    await page.locator('.sheet-row[data-sheet-index="1"] .label').click();
    const grip = (await page.locator('.sheet-row[data-sheet-index="0"] .grip').boundingBox())!;
    const third = (await page.locator('.sheet-row[data-sheet-index="2"]').boundingBox())!;
    await page.mouse.move(grip.x + grip.width / 2, grip.y + grip.height / 2);
    await page.mouse.down();
    await page.mouse.move(grip.x + grip.width / 2, grip.y + 20, { steps: 4 });
    await page.mouse.move(grip.x + grip.width / 2, third.y + third.height * 0.8, { steps: 6 });
    expect(await page.locator('.sheet-row.drop-after').count()).toBe(1);
    await page.mouse.up();

    await expect.poll(rowNames).toEqual(['B', 'C', 'A']);
    expect(await backEnd('get_page_names', { docId })).toEqual(['B', 'C', 'A']);
    expect(await page.locator('.sheet-row[aria-current="page"] .name').textContent()).toBe('B');
    expect(await page.locator('.sheet-row .number').allTextContents()).toEqual(['1 / 3', '2 / 3', '3 / 3']);
  });

  it('renames and removes sheets from their rows', async () => {
    const docId = await open(sheetSet('abc.dwfx', threeSheets));
    const row = (i: number) => page.locator(`.sheet-row[data-sheet-index="${i}"]`);
    await row(1).hover();
    await row(1).getByRole('button', { name: 'Renomear folha' }).click();
    const input = row(1).getByRole('textbox');
    expect(await input.evaluate((el: HTMLInputElement) => [el.selectionStart, el.selectionEnd])).toEqual([0, 1]);
    await input.fill('  Alçado Sul  ');
    await input.press('Enter');
    await expect.poll(rowNames).toEqual(['A', 'Alçado Sul', 'C']);

    await row(0).hover();
    await row(0).getByRole('button', { name: 'Remover folha' }).click();
    const dialog = page.getByRole('alertdialog', { name: 'Remover folha?' });
    expect(await dialog.textContent()).toContain('Remover a folha "A"?');
    await session.screenshot('panels-remove-dialog.png');
    await page.keyboard.press('Escape');
    expect(await dialog.count()).toBe(0);
    await row(0).hover();
    await row(0).getByRole('button', { name: 'Remover folha' }).click();
    await dialog.getByRole('button', { name: 'Confirmar' }).click();
    await expect.poll(rowNames).toEqual(['Alçado Sul', 'C']);
    expect(await backEnd('get_page_names', { docId })).toEqual(['Alçado Sul', 'C']);
    expect(await page.locator('.sheet-row[aria-current="page"] .name').textContent()).toBe('Alçado Sul');
    // Every count of the document follows the removal.
    expect(await page.locator('[data-status="page"]').textContent()).toBe('Página 1 de 2');
    await tab('Propriedades').click();
    expect(await page.locator('.properties-panel .pair').allInnerTexts()).toContain('Páginas:\n2');
  });

  it('finds a sheet by a word that appears only in its text, from Ctrl+F on any tab', async () => {
    await open(sheetSet('abc.dwfx', threeSheets));
    await tab('Camadas').click();
    await page.keyboard.press('Control+f');
    const input = page.getByRole('textbox', { name: 'Pesquisar…' });
    await expect.poll(() => input.evaluate((el) => el === document.activeElement)).toBe(true);
    await input.fill('HELICOIDAL');
    await expect.poll(rowNames).toEqual(['B']);
    expect(await page.locator('.sheet-row .number').allTextContents()).toEqual(['2 / 3']);
    await session.screenshot('panels-search.png');
    await input.fill('inexistente');
    await expect.poll(() => page.getByText('Sem resultados.').count()).toBe(1);
    await input.press('Escape');
    await expect.poll(rowNames).toEqual(['A', 'B', 'C']);
    expect(await page.getByRole('button', { name: 'Pesquisar…' }).count()).toBe(1);
  });

  it('shows only the second document’s thumbnails after it is opened over the grid', async () => {
    const red = threeSheets.map((s) => ({ name: s.name, layers: [{ name: 'L', color: RED, square }] }));
    const blue = [{ name: 'X', layers: [{ name: 'L', color: BLUE, square }] }, { name: 'Y', layers: [{ name: 'L', color: BLUE, square }] }];
    await open(sheetSet('red.dwfx', red));
    await page.getByRole('button', { name: 'Vista de grelha' }).click();
    await expect.poll(() => thumbnails.count()).toBe(3);
    await expect.poll(() => colourPixels('thumbnails', RED)).toBeGreaterThan(0);

    await open(sheetSet('blue.dwfx', blue));
    await expect.poll(() => page.locator('.tile .name').allTextContents()).toEqual(['X', 'Y']);
    await expect.poll(() => thumbnails.count()).toBe(2);
    await expect.poll(() => colourPixels('thumbnails', BLUE)).toBeGreaterThan(0);
    expect(await colourPixels('thumbnails', RED)).toBe(0);
    // Thumbnails are pictures: no markup of the drawing is in the page.
    expect(await page.locator('.tile svg, .tile img').count()).toBe(0);
  });

  it('leaves a layer hidden in the panel out of its sheet’s thumbnail', async () => {
    await open(sheetSet('abc.dwfx', threeSheets));
    const grid = async () => {
      await tab('Folhas').click();
      await page.getByRole('button', { name: 'Vista de grelha' }).click();
      await expect.poll(() => thumbnails.count()).toBe(3);
    };
    await grid();
    await expect.poll(() => colourPixels('thumbnails', RED)).toBeGreaterThan(20);
    const blue = await colourPixels('thumbnails', BLUE);
    expect(blue).toBeGreaterThan(5);

    await tab('Camadas').click();
    await page.getByRole('button', { name: 'Ocultar layer: Paredes' }).click();
    await expect.poll(() => page.getByRole('button', { name: 'Mostrar layer: Paredes' }).count()).toBe(1);
    await grid();
    expect(await colourPixels('thumbnails', RED)).toBe(0);
    expect(await colourPixels('thumbnails', BLUE)).toBe(blue);
  });

  it('keeps a layer hidden in the panel hidden on the canvas after visiting another sheet', async () => {
    await open(sheetSet('abc.dwfx', threeSheets));
    await expect.poll(() => colourPixels('canvas', RED)).toBeGreaterThan(1000);
    await tab('Camadas').click();
    const since = await lastPaint(page);
    await page.getByRole('button', { name: 'Ocultar layer: Paredes' }).click();
    await waitForPaintAfter(page, since);
    await expect.poll(() => colourPixels('canvas', RED)).toBe(0);
    expect(await colourPixels('canvas', BLUE)).toBeGreaterThan(100);

    await tab('Folhas').click();
    await page.locator('.sheet-row[data-sheet-index="1"] .label').click();
    await page.locator('.sheet-row[data-sheet-index="0"] .label').click();
    await tab('Camadas').click();
    await expect.poll(() => page.getByRole('button', { name: 'Mostrar layer: Paredes' }).count()).toBe(1);
    expect(await colourPixels('canvas', RED)).toBe(0);
  });

  it.skipIf(!haveRealFiles)('shows the properties and the empty signatures of dwfx-tyrannosaurus.dwfx', async () => {
    await open(session.drawing('tyrannosaurus.dwfx'));
    await tab('Propriedades').click();
    // The package carries neither a title nor an author: the name is the file's, and no author line.
    expect(await page.locator('.properties-panel .pair').allInnerTexts()).toEqual(['Nome:\ntyrannosaurus.dwfx', 'Páginas:\n1']);
    await tab('Assinaturas').click();
    expect(await page.locator('.signatures-panel').getByText('Sem assinaturas digitais neste documento.').count()).toBe(1);
    expect(await page.locator('.signatures-panel .verified').count()).toBe(0);
  });

  it('lists each signature with the verdict of its own report, or the grey state without one', async () => {
    const method = 'http://www.w3.org/2001/04/xmldsig-more#rsa-sha256';
    const path = sheetSet('signed.dwfx', [{ name: 'A' }], [
      { algorithm: method, signingTime: '2024-03-05T10:00:00' },
      { algorithm: method, signingTime: '2025-11-20T09:30:00' },
    ]);
    await open(path);
    await tab('Assinaturas').click();
    expect(await page.locator('.card .heading').allTextContents()).toEqual(['Assinatura 1', 'Assinatura 2']);
    const verified = await backEnd('verify_signatures', { filePath: path }).then(
      () => true,
      () => false,
    );
    // A report shows only what was verified: these signing times are in no signed object.
    expect(await page.locator('.card dd').allTextContents()).toEqual(
      verified ? ['—', '—'] : ['—', '05/03/2024', '—', '20/11/2025'],
    );
    const badges = page.locator('.card .badge');
    if (verified) {
      expect(await page.locator('.card .badge.unchecked').count()).toBe(0);
    } else {
      // Verification is not available: no report, so no verdict of any kind.
      expect((await badges.allTextContents()).map((t) => t.trim())).toEqual(['Não verificada', 'Não verificada']);
      expect(await page.locator('.card .badge.unchecked').count()).toBe(2);
      expect(await page.locator('.signatures-panel .verified').count()).toBe(0);
    }
    const toggles = page.getByRole('button', { name: 'Detalhes do certificado' });
    await toggles.nth(0).click();
    await toggles.nth(1).click();
    expect(await toggles.evaluateAll((els) => els.map((el) => el.getAttribute('aria-expanded')))).toEqual(['false', 'true']);
    expect(await page.locator('.details .mono').last().textContent()).toBe('RSA-SHA256');
    await session.screenshot('panels-signatures-cards.png');
  });

  it('shows a sheet named like markup as text', async () => {
    await open(sheetSet('hostile.dwfx', [{ name: HOSTILE_NAME }, { name: 'B' }]));
    expect(await rowNames()).toEqual([HOSTILE_NAME, 'B']);
    expect(await page.locator('.sheet-list img').count()).toBe(0);
    await page.getByRole('button', { name: 'Vista de grelha' }).click();
    await expect.poll(() => page.locator('.tile .name').first().textContent()).toBe(HOSTILE_NAME);
    await tab('Propriedades').click();
    await tab('Folhas').click();
    expect(dialogs).toEqual([]);
  });

  it('reaches every control of the toolbar and the sheets panel with Tab, with a visible ring', async () => {
    await open(sheetSet('abc.dwfx', threeSheets));
    await page.locator('body').click({ position: { x: 5, y: 890 } });
    const reached: string[] = [];
    for (let i = 0; i < 40; i++) {
      await page.keyboard.press('Tab');
      const focused = await page.evaluate(() => {
        const el = document.activeElement as HTMLElement | null;
        if (!el || el === document.body) return null;
        return { name: el.getAttribute('aria-label') ?? el.textContent?.trim() ?? '', ring: getComputedStyle(el).outlineStyle };
      });
      if (focused === null) continue;
      expect(focused.ring, focused.name).not.toBe('none');
      reached.push(focused.name);
    }
    for (const name of ['Novo', 'Abrir', 'Guardar DWFx', 'Exportar PDF', 'Imprimir', 'Adicionar Folhas', 'Comparar', 'Medir', 'Assinar', 'Pesquisar…', 'Folhas', 'Camadas', 'Vista de grelha', 'Arrastar para reordenar', 'Renomear folha', 'Remover folha']) {
      expect(reached, reached.join(" | ")).toContain(name);
    }
  });

  it('draws each panel in both themes', async () => {
    await open(sheetSet('abc.dwfx', threeSheets));
    for (const scheme of ['light', 'dark'] as const) {
      await page.emulateMedia({ colorScheme: scheme });
      await page.getByRole('button', { name: 'Medir' }).click();
      await tab('Folhas').click();
      await page.locator('.sheet-row').first().hover();
      await session.screenshot(`panels-sheets-list-${scheme}.png`);
      await page.getByRole('button', { name: 'Vista de grelha' }).click();
      await expect.poll(() => thumbnails.count()).toBe(3);
      await session.screenshot(`panels-sheets-grid-${scheme}.png`);
      await page.getByRole('button', { name: 'Vista de lista' }).click();
      for (const [name, file] of [['Camadas', 'layers'], ['Propriedades', 'properties'], ['Assinaturas', 'signatures']]) {
        await tab(name).click();
        await session.screenshot(`panels-${file}-${scheme}.png`);
      }
      await page.getByRole('button', { name: 'Notas' }).click();
      await session.screenshot(`panels-toolbar-notes-menu-${scheme}.png`);
      await page.keyboard.press('Escape');
      await page.getByRole('button', { name: 'Medir' }).click();
    }
    expect(await page.locator('html.dark').count()).toBe(1);
  });
});
