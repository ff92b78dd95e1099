// Whole-document flows in the application's page against the real back-end: PDFs compared and appended
// like any drawing, names taken from the file, format hints, and unsaved annotations never lost unasked.
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { loopbackHostBuilt } from './support/loopbackHost';
import { haveRealFiles } from './support/realFiles';
import { noticesShown, openByDialog, saveByDialog, sessionPerTest, type Session } from './support/session';
import { chooseArrowTool, drawArrow, onCanvas } from './support/sheetPointer';
import { writeMeasureDwfx } from './measure/measureSheets';
import { SHEET_SIZE, writeSheetSetDwfx } from './support/sheetSet';
import { fitCompare } from '../../src/compare/compareViewMath';

let session: Session;
let page: Page;

const errorsShown = async () => (await noticesShown(page)).filter((n) => n.type === 'error');
const rows = () => page.locator('.annotations-panel .row');

describe.skipIf(!loopbackHostBuilt())('document flows', () => {
  sessionPerTest({
    viewport: { width: 1280, height: 800 },
    started: (started) => {
      session = started;
      page = started.page;
    },
  });

  it.skipIf(!haveRealFiles)('compares two PDFs overlaid and side by side, and appends the sheets of a PDF', async () => {
    const a = session.drawing('esquema.pdf', 'pdf/schematic-sheet-a3.pdf');
    const b = session.drawing('moldura.pdf', 'pdf/drawing-frame-22x17in-layers.pdf');
    // A PDF opens with the limited-format warning in place of the opened notice.
    await session.host.scriptDialogs(a);
    await page.locator('.open-button').click();
    await expect.poll(async () => (await noticesShown(page)).some((n) => n.title === 'Formato com suporte limitado')).toBe(true);

    await page.locator('button[title="Comparar"]:not([disabled])').click();
    const dialog = page.getByRole('dialog', { name: 'Comparar documentos' });
    await session.host.scriptDialogs(b);
    await dialog.locator('[data-slot="b"] select.source').selectOption('pick');
    await dialog.locator('[data-slot="b"]').getByText('Pronto (1)').waitFor();
    await dialog.getByRole('button', { name: 'Comparar', exact: true }).click();
    const view = page.locator('.compare-container');
    await expect.poll(() => view.getAttribute('data-paints').then(Number)).toBeGreaterThan(0);
    await page.getByRole('button', { name: 'Lado-a-lado' }).click();
    await page.locator('.compare-container .divider').waitFor();
    expect(await errorsShown()).toEqual([]);
    await page.keyboard.press('Escape');

    await session.host.scriptDialogs(b);
    await page.getByRole('button', { name: 'Adicionar Folhas' }).first().click();
    await expect.poll(() => page.locator('.sheet-row').count()).toBe(2);
    expect(await page.locator('[data-status="page"]').textContent()).toBe('Página 1 de 2');
    expect(await errorsShown()).toEqual([]);
  });

  it('names an untitled document by its file and proposes saving beside it', async () => {
    const path = writeMeasureDwfx(join(session.files, 'sem-titulo.dwfx'));
    await openByDialog(session, path);
    expect((await noticesShown(page)).filter((n) => n.title === 'Ficheiro aberto').map((n) => n.message)).toEqual(['sem-titulo.dwfx']);

    await saveByDialog(session, join(session.files, 'copia.dwfx'));
    const dialogs = (await session.host.log()).dialogs as { kind: string; options: { defaultPath?: string } }[];
    expect(dialogs.filter((d) => d.kind === 'save').map((d) => d.options.defaultPath)).toEqual([join(session.files, 'sem-titulo.dwfx')]);
  });

  it('lists DWF, DWFx and PDF on the welcome screen and on the drop overlay', async () => {
    expect(await page.getByText('Formatos suportados: .dwf, .dwfx, .pdf').count()).toBe(1);
    expect(await page.getByText('Arraste um ficheiro DWF, DWFx ou PDF para aqui').count()).toBe(1);
    // A file dragged over the window comes as the shell's drag events.
    const overlay = page.locator('.drop-overlay');
    await session.host.emit('drag-enter', { paths: [], position: { x: 600, y: 400 } });
    await overlay.waitFor();
    expect(await overlay.locator('.drop-formats').textContent()).toBe('.dwf · .dwfx · .pdf');
    await session.host.emit('drag-leave', { paths: [], position: { x: 600, y: 400 } });
    await overlay.waitFor({ state: 'detached' });
  });

  it('asks before unsaved annotations go: another open, "Apagar todas" and Ctrl+click', async () => {
    const first = writeMeasureDwfx(join(session.files, 'primeiro.dwfx'));
    await openByDialog(session, first);
    await drawArrow(page, await onCanvas(page, 0.3, 0.75), await onCanvas(page, 0.6, 0.85));
    await expect.poll(() => rows().count()).toBe(1);

    // Opening another document asks; declining keeps the document and its annotation.
    await session.host.scriptDialogs(first);
    await page.getByRole('button', { name: 'Abrir', exact: true }).first().click();
    const question = page.getByRole('alertdialog', { name: 'Anotações por guardar' });
    await question.waitFor();
    await question.getByRole('button', { name: 'Cancelar' }).click();
    expect(await rows().count()).toBe(1);

    // Ctrl+click on the figure asks too.
    const figure = page.locator('svg[aria-label="Camada de anotações de medição"] g.annotation').first();
    const box = (await figure.boundingBox())!;
    await page.keyboard.down('Control');
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    await page.keyboard.up('Control');
    const deleteOne = page.getByRole('alertdialog', { name: 'Apagar anotação' });
    await deleteOne.waitFor();
    await page.keyboard.press('Escape');
    expect(await rows().count()).toBe(1);

    const clearAll = page.getByRole('button', { name: 'Apagar todas' });
    await clearAll.click();
    const deleteAll = page.getByRole('alertdialog', { name: 'Apagar todas' });
    await deleteAll.getByRole('button', { name: 'Cancelar' }).click();
    expect(await rows().count()).toBe(1);
    await clearAll.click();
    await deleteAll.getByRole('button', { name: 'Apagar' }).click();
    await expect.poll(() => rows().count()).toBe(0);
  });

  it('draws the measuring help card and its button dark in the dark theme', async () => {
    await page.getByRole('button', { name: 'Sistema', exact: true }).click();
    await page.getByRole('menuitemradio', { name: 'Escuro' }).click();
    await openByDialog(session, writeMeasureDwfx(join(session.files, 'escuro.dwfx')));
    await page.getByRole('button', { name: 'Medir' }).click();
    const toggle = page.locator('.measure-help .toggle');
    await toggle.click();
    const card = page.locator('.measure-help .card');
    await card.waitFor();
    const lightness = (colour: string) => {
      const [r, g, b] = colour.match(/\d+/g)!.map(Number);
      return (r + g + b) / 3;
    };
    for (const element of [toggle, card]) {
      expect(lightness(await element.evaluate((e) => getComputedStyle(e).backgroundColor))).toBeLessThan(80);
    }
  });

  it('speaks English in the sheet views, the property labels and the toolbar groups once English is chosen', async () => {
    await page.getByRole('button', { name: 'Português', exact: true }).click();
    await page.getByRole('menuitemradio', { name: 'English' }).click();
    await openByDialog(session, writeMeasureDwfx(join(session.files, 'english.dwfx')));
    for (const name of ['List view', 'Grid view']) expect(await page.getByRole('button', { name, exact: true }).count()).toBe(1);
    expect(await page.locator('.sheet-row .grip').first().getAttribute('title')).toBe('Drag to reorder');
    expect(await page.getByRole('separator', { name: 'Resize sidebar' }).getAttribute('title')).toBe('Drag to resize');
    for (const name of ['Document', 'Signing', 'Session']) expect(await page.getByRole('group', { name, exact: true }).count()).toBe(1);
    await page.getByRole('button', { name: 'Propriedades', exact: true }).click();
    const labels = await page.locator('.properties-panel .pair').allInnerTexts();
    expect(labels.map((l) => l.split('\n')[0])).toEqual(['Name:', 'Pages:']);

    // The tab titles stay the fixed Portuguese texts; each panel's heading comes from the tables.
    const tabs = page.locator('.tab-bar .tab');
    expect(await tabs.evaluateAll((all) => all.map((t) => t.getAttribute('title')))).toEqual(['Folhas', 'Camadas', 'Propriedades', 'Assinaturas']);
    const headings = { Folhas: 'Sheets', Camadas: 'Layers', Propriedades: 'Properties', Assinaturas: 'Signatures' };
    for (const [tab, heading] of Object.entries(headings)) {
      await page.locator(`.tab-bar .tab[title="${tab}"]`).click();
      await expect.poll(async () => (await page.locator('.panel-heading').first().textContent())?.trim(), { message: tab }).toBe(heading);
    }
  });

  it('closes the no-scale banner for its sheet', async () => {
    await openByDialog(session, writeMeasureDwfx(join(session.files, 'escala.dwfx')));
    await page.getByRole('button', { name: 'Medir' }).click();
    await page.locator('.sheet-row[data-sheet-index="1"] .label').click();
    const banner = page.locator('.no-scale-banner');
    await banner.getByRole('button', { name: 'Fechar' }).click();
    expect(await banner.count()).toBe(0);
    await page.locator('.sheet-row[data-sheet-index="0"] .label').click();
    await page.locator('.sheet-row[aria-current="page"][data-sheet-index="0"]').waitFor();
    await page.locator('.sheet-row[data-sheet-index="1"] .label').click();
    await page.locator('.sheet-row[aria-current="page"][data-sheet-index="1"]').waitFor();
    expect(await banner.count()).toBe(0);
  });

  it.skipIf(!haveRealFiles)('lets a press on a notice reach the sheet beneath it', async () => {
    await session.host.scriptDialogs(session.drawing('esquema.pdf', 'pdf/schematic-sheet-a3.pdf'));
    await page.locator('.open-button').click();
    const notice = page.locator('.notification.warning');
    await notice.waitFor();
    const box = (await notice.boundingBox())!;
    await chooseArrowTool(page);
    await page.mouse.click(box.x + box.width / 3, box.y + box.height / 2);
    expect(await notice.count()).toBe(1);
    const end = await onCanvas(page, 0.4, 0.4);
    await page.mouse.click(end.x, end.y);
    await expect.poll(() => rows().count()).toBe(1);
  });

  it('keeps white fills white under the compare tints', async () => {
    const sheet = [{ name: 'Planta', words: 'mascara', layers: [{ name: 'Fundo', color: '#ffffff', square: { x: 100, y: 100, size: 500 } }] }];
    const a = writeSheetSetDwfx(join(session.files, 'a.dwfx'), sheet);
    const b = writeSheetSetDwfx(join(session.files, 'b.dwfx'), sheet);
    await openByDialog(session, a);
    await page.locator('button[title="Comparar"]:not([disabled])').click();
    const dialog = page.getByRole('dialog', { name: 'Comparar documentos' });
    await session.host.scriptDialogs(b);
    await dialog.locator('[data-slot="b"] select.source').selectOption('pick');
    await dialog.locator('[data-slot="b"]').getByText('Pronto (1)').waitFor();
    await dialog.getByRole('button', { name: 'Comparar', exact: true }).click();
    const view = page.locator('.compare-container');
    await expect.poll(() => view.getAttribute('data-paints').then(Number)).toBeGreaterThan(0);
    // The middle of the square, where a tinted fill would be a dark slab.
    const size = await view.evaluate((c) => ({ w: c.clientWidth, h: c.clientHeight }));
    const fit = fitCompare(size.w, size.h, { W: SHEET_SIZE.width, H: SHEET_SIZE.height });
    const at = { x: fit.panX + 350 * (fit.zoom / 100), y: fit.panY + 350 * (fit.zoom / 100) };
    const colour = await view.locator('canvas').first().evaluate((canvas: HTMLCanvasElement, p) => {
      const dpr = canvas.width / canvas.getBoundingClientRect().width;
      return [...canvas.getContext('2d')!.getImageData(Math.round(p.x * dpr), Math.round(p.y * dpr), 1, 1).data.slice(0, 3)];
    }, at);
    expect(Math.min(...colour)).toBeGreaterThan(240);
  });

  it('lets a measuring click on the help card reach the sheet beneath it', async () => {
    await openByDialog(session, writeMeasureDwfx(join(session.files, 'ajuda.dwfx')));
    await page.getByRole('button', { name: 'Medir' }).click();
    await page.locator('.measure-help .toggle').click();
    const card = page.locator('.measure-help .card');
    await card.waitFor();
    const box = (await card.boundingBox())!;
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    const end = await onCanvas(page, 0.6, 0.3);
    await page.mouse.click(end.x, end.y);
    await expect.poll(() => rows().count()).toBe(1);
    expect(await card.count()).toBe(1);
  });

  it('keeps the status bar on one line with every field whole in measure mode at 1100 by 720', async () => {
    await page.setViewportSize({ width: 1100, height: 720 });
    await openByDialog(session, writeMeasureDwfx(join(session.files, 'estreito.dwfx')));
    const bar = page.locator('.status-bar');
    const heightBefore = (await bar.boundingBox())!.height;
    await page.getByRole('button', { name: 'Medir' }).click();
    await bar.locator('[data-status="scale"]').waitFor();
    const layout = await bar.evaluate((b) => {
      const outer = b.getBoundingClientRect();
      const cut = (e: Element) => e.getBoundingClientRect().right > outer.right + 0.5 || e.scrollWidth > e.clientWidth + 1;
      return {
        overflow: b.scrollWidth - b.clientWidth,
        height: outer.height,
        cutFields: [...b.querySelectorAll('.item:not(.shrinks)')].filter(cut).map((e) => e.textContent?.trim()),
        creditsInside: [...b.querySelectorAll('.credits, .item.shrinks')].every((e) => e.getBoundingClientRect().right <= outer.right + 0.5),
      };
    });
    expect(layout).toEqual({ overflow: 0, height: heightBefore, cutFields: [], creditsInside: true });
  });

  it.skipIf(!haveRealFiles)('draws a compared PDF with its own fonts and shows the compare view in the status bar', async () => {
    const a = session.drawing('cortante.pdf', 'pdf/die-cut-drawing.pdf');
    const b = session.drawing('moldura.pdf', 'pdf/drawing-frame-22x17in-layers.pdf');
    await session.host.scriptDialogs(a);
    await page.locator('.open-button').click();
    const size = page.locator('.status-bar [data-status="size"]');
    await size.waitFor();
    const sizeOfA = (await size.textContent())!.replace(/\s+/g, '');

    await page.locator('button[title="Comparar"]:not([disabled])').click();
    const dialog = page.getByRole('dialog', { name: 'Comparar documentos' });
    await session.host.scriptDialogs(b);
    await dialog.locator('[data-slot="b"] select.source').selectOption('pick');
    await dialog.locator('[data-slot="b"]').getByText('Pronto (1)').waitFor();
    await dialog.getByRole('button', { name: 'Comparar', exact: true }).click();
    const view = page.locator('.compare-container');
    await expect.poll(() => view.getAttribute('data-paints').then(Number)).toBeGreaterThan(0);
    await page.waitForFunction(() => [...document.fonts].some((f) => f.family.startsWith('vfont-') && f.status === 'loaded'));

    expect((await size.textContent())!.replace(/\s+/g, '')).toMatch(new RegExp(`^${sizeOfA}/\\d+×\\d+mm$`));
    const zoomShown = async () => Number((await page.locator('.status-bar [data-status="zoom"]').textContent())!.match(/\d+/)![0]);
    const before = await zoomShown();
    const box = (await view.boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.wheel(0, -100);
    await expect.poll(async () => Math.abs((await zoomShown()) - before * 1.1)).toBeLessThanOrEqual(1);
  });

  it('shows the Open button busy while a chosen document loads', async () => {
    await openByDialog(session, writeMeasureDwfx(join(session.files, 'primeiro.dwfx')));
    // Every state the button takes from here on, as the page saw it.
    await page.evaluate(() => {
      const button = document.querySelector('button[aria-label="Abrir"]')!;
      const seen: (string | null)[] = [];
      (window as unknown as { __openBusy: (string | null)[] }).__openBusy = seen;
      new MutationObserver(() => seen.push(button.getAttribute('aria-busy'))).observe(button, { attributes: true, attributeFilter: ['aria-busy'] });
    });
    await openByDialog(session, writeSheetSetDwfx(join(session.files, 'segundo.dwfx'), [{ name: 'Planta' }]));
    await expect.poll(() => page.evaluate(() => (window as unknown as { __openBusy: (string | null)[] }).__openBusy)).toEqual(['true', null]);
  });

  it('fetches thumbnails for the tiles in view only and none for a document no longer shown', async () => {
    const many = Array.from({ length: 300 }, (_, i) => ({ name: `Folha ${i + 1}` }));
    // The sheets asked for, by document: the drawing canvas asks for the current one too.
    const sheetsAsked = new Set<string>();
    page.on('request', (r) => {
      if (!r.url().endsWith('/__ipc/get_page_geometry_bin')) return;
      const { docId, pageIndex } = JSON.parse(r.postData() ?? '{}') as { docId: string; pageIndex: number };
      sheetsAsked.add(`${docId}/${pageIndex}`);
    });
    const asked = () => [...sheetsAsked].map((sheet) => sheet.split('/')[0]);
    const first = await openByDialog(session, writeSheetSetDwfx(join(session.files, 'muitas.dwfx'), many));
    await page.getByRole('button', { name: 'Vista de grelha' }).click();
    await page.locator('.tile .thumbnail canvas').first().waitFor();
    // The tiles the scrolling panel shows, as the page's intersection observer sees them.
    const nearView = await page.evaluate(() => {
      const panel = document.querySelector('.panel')!.getBoundingClientRect();
      return [...document.querySelectorAll('.tile')].filter((t) => {
        const r = t.getBoundingClientRect();
        return r.bottom >= panel.top && r.top <= panel.bottom;
      }).length;
    });
    const shown = page.locator('.tile .thumbnail canvas');
    await expect.poll(() => shown.count()).toBe(nearView);
    expect(asked().length).toBe(nearView);
    expect(nearView).toBeLessThan(many.length);

    const second = await openByDialog(session, writeSheetSetDwfx(join(session.files, 'outra.dwfx'), [{ name: 'Planta' }]));
    await expect.poll(() => shown.count()).toBe(1);
    expect(asked().filter((id) => id === first)).toHaveLength(nearView);
    expect(asked().filter((id) => id === second)).toHaveLength(1);
  });
});
