// Annotations in the application's page against the real back-end: records read from a DWFx,
// drawn over the sheet, selected, edited in the panel, saved and following their sheets.
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { loopbackHostBuilt } from './support/loopbackHost';
import { openByDialog, saveByDialog, sessionPerTest, type Session } from './support/session';
import { writeSheetSetDwfx } from './support/sheetSet';
import { drawArrow } from './support/sheetPointer';

const HOSTILE_NAME = '<img src=x onerror=alert(1)>';
const at100 = (25.4 / 96) * 100;
const at200 = (25.4 / 96) * 200;
const at50 = (25.4 / 96) * 50;
const pt = (x: number, y: number) => ({ x, y });

/** One record of every kind on sheet 0, and an arrow on sheet 1. */
const records = [
  { id: 'poly', mode: 'polygon', pageIndex: 0, points: [pt(60, 60), pt(260, 60), pt(260, 220), pt(60, 220)], measurement: 1, label: '2.24 m²', perimeterLabel: '6.00 m', segmentLabels: ['1', '2', '3', '4'], scaleXamlToMm: at100 },
  { id: 'rect', mode: 'polyline', pageIndex: 0, points: [pt(320, 60), pt(520, 60), pt(520, 220), pt(320, 220)], measurement: 1, label: '19.05 m', closed: true, segmentLabels: ['a', 'b', 'c', 'd'], scaleXamlToMm: at100 },
  { id: 'line', mode: 'line', pageIndex: 0, points: [pt(60, 300), pt(360, 300)], measurement: 300 * at50, label: '3.97 m', segmentLabels: ['3.97 m'], scaleXamlToMm: at50 },
  { id: 'far', mode: 'line', pageIndex: 0, points: [pt(60, 360), pt(360, 360)], measurement: 300 * at200, label: '15.88 m', segmentLabels: ['15.88 m'], scaleXamlToMm: at200 },
  { id: 'arrow', mode: 'arrow', pageIndex: 0, points: [pt(600, 80), pt(760, 160)], measurement: 0, label: '', doubleArrow: true, color: '#2563eb' },
  { id: 'ellipse', mode: 'ellipse', pageIndex: 0, points: [pt(600, 220), pt(760, 300)], measurement: 0, label: '', filled: true, strokeStyle: 'dashed' },
  { id: 'cloud', mode: 'cloud', pageIndex: 0, points: [pt(60, 420), pt(200, 420), pt(200, 470), pt(60, 470)], measurement: 0, label: '', color: 'not a colour' },
  { id: 'note', mode: 'text', pageIndex: 0, points: [pt(420, 420)], measurement: 0, label: 'Verificar', text: 'Verificar\nno local', name: HOSTILE_NAME },
  { id: 'circle', mode: 'circle', pageIndex: 0, points: [pt(120, 520), pt(180, 520)], measurement: 1, label: '0.25 m²', perimeterLabel: '1.00 m', cloud: true },
  { id: 'angle', mode: 'angle', pageIndex: 0, points: [pt(300, 600), pt(240, 520), pt(360, 520)], measurement: 73.7, label: '73.74°' },
  { id: 'radius', mode: 'radius', pageIndex: 0, points: [pt(520, 540), pt(580, 540)], measurement: 1, label: 'Ø = 3.18 m', diameter: true },
  { id: 'arc', mode: 'arc', pageIndex: 0, points: [pt(650, 600), pt(720, 520), pt(800, 600)], measurement: 1, label: '5.12 m' },
  { id: 'other', mode: 'arrow', pageIndex: 1, points: [pt(100, 100), pt(300, 300)], measurement: 0, label: '' },
  // A file may repeat an id: both records are drawn and listed.
  { id: 'other', mode: 'text', pageIndex: 1, points: [pt(400, 400)], measurement: 0, label: 'repetida', text: 'repetida' },
];

let session: Session;
let page: Page;

const layer = () => page.locator('svg[aria-label="Camada de anotações de medição"]');
const figure = (id: string) => layer().locator(`g[data-annotation-id="${id}"]`);
const panel = () => page.locator('.annotations-panel');
const rows = () => panel().locator('.row');

async function open(path: string): Promise<string> {
  const id = await openByDialog(session, path);
  await page.locator('.sheet-row').first().waitFor();
  return id;
}

async function openFixture(): Promise<string> {
  const sheets = [{ name: 'Planta' }, { name: 'Alçado' }];
  const id = await open(writeSheetSetDwfx(join(session.files, 'marcas.dwfx'), sheets, [], records));
  await layer().waitFor();
  return id;
}

async function annotationMode(): Promise<void> {
  await panel().locator('.title-button').click();
  await panel().locator('.rows').waitFor();
}

/** The screen point of a page point, through the layer's own placement. */
async function screenPoint(x: number, y: number): Promise<{ x: number; y: number }> {
  return layer().evaluate(
    (svg, [x, y]) => {
      const m = (svg as SVGSVGElement).getScreenCTM()!;
      const p = new DOMPoint(x, y).matrixTransform(m);
      return { x: p.x, y: p.y };
    },
    [x, y] as const,
  );
}

async function clickPage(x: number, y: number, modifiers: ('Shift' | 'Alt' | 'Control')[] = []): Promise<void> {
  const p = await screenPoint(x, y);
  for (const key of modifiers) await page.keyboard.down(key);
  await page.mouse.click(p.x, p.y);
  for (const key of modifiers) await page.keyboard.up(key);
}

const selectedIds = () => layer().locator('g.selected').evaluateAll((gs) => gs.map((g) => g.getAttribute('data-annotation-id')));
const labelsOf = (id: string) => figure(id).locator('text.label').allTextContents();

describe.skipIf(!loopbackHostBuilt())('annotations', () => {
  sessionPerTest({
    started: (started) => {
      session = started;
      page = started.page;
    },
  });

  it('draws every kind of record of the shown sheet, names shown as text', async () => {
    await openFixture();
    await expect.poll(() => layer().locator('g.annotation').count()).toBe(12);
    expect(await figure('other').count()).toBe(0);
    for (const id of ['poly', 'rect', 'line', 'arrow', 'ellipse', 'cloud', 'circle', 'angle', 'radius', 'arc']) {
      expect(await figure(id).locator('path.stroke').count(), id).toBeGreaterThan(0);
    }
    expect(await figure('arrow').locator('path.head').count()).toBe(2);
    expect(await figure('arrow').locator('path.stroke').first().getAttribute('stroke')).toBe('#2563eb');
    expect(await figure('cloud').locator('path.stroke').getAttribute('stroke')).toBe('#dc2626');
    expect(await figure('ellipse').locator('path.stroke').getAttribute('stroke-dasharray')).not.toBeNull();
    expect(await labelsOf('rect')).toEqual(['a', 'b', 'c', 'd', 'D = 19.05 m']);
    expect(await figure('note').locator('text.note tspan').allTextContents()).toEqual(['Verificar', 'no local']);

    await annotationMode();
    const noteRow = rows().filter({ has: page.locator('.mode', { hasText: 'Texto' }) });
    expect(await noteRow.locator('.name').textContent()).toBe(HOSTILE_NAME);
    expect(await page.locator('.annotations-panel img, svg[aria-label="Camada de anotações de medição"] img').count()).toBe(0);
    // The tooltip is made for the figure under the pointer.
    await figure('note').locator('text.note').hover();
    expect(await figure('note').locator('title').textContent()).toBe(HOSTILE_NAME);
    expect(await panel().locator('.title').textContent()).toBe('Anotações (12)');
    await session.screenshot('annotations-every-kind.png');
  });

  it('selects inside a polygon but only on the outline of a closed polyline', async () => {
    await openFixture();
    await annotationMode();
    await clickPage(160, 140);
    expect(await selectedIds()).toEqual(['poly']);
    expect(await panel().locator('.row.selected .editor').count()).toBe(1);
    await clickPage(420, 140);
    expect(await selectedIds()).toEqual([]);
    await clickPage(420, 60);
    expect(await selectedIds()).toEqual(['rect']);
    await clickPage(130, 445, ['Shift']);
    expect(await selectedIds()).toEqual(['rect', 'cloud']);
    await clickPage(420, 60, ['Alt']);
    expect(await selectedIds()).toEqual(['cloud']);

    // Ctrl+click removes once confirmed, and only that.
    await clickPage(60, 300, ['Control']);
    await page.getByRole('alertdialog', { name: 'Apagar anotação' }).getByRole('button', { name: 'Apagar' }).click();
    await expect.poll(() => figure('line').count()).toBe(0);
    expect(await selectedIds()).toEqual(['cloud']);
    expect(await panel().locator('.title').textContent()).toBe('Anotações (11)');
  });

  it('recolours a batch, and a vertex drag measures again at the stored scale', async () => {
    await openFixture();
    await annotationMode();
    await clickPage(160, 60);
    await clickPage(130, 420, ['Shift']);
    const batch = panel().locator('.batch');
    expect(await batch.locator('.batch-title').textContent()).toBe('2 seleccionadas');
    expect(await panel().locator('.editor').count()).toBe(0);
    await batch.getByRole('button', { name: '#16a34a' }).click();
    for (const id of ['poly', 'cloud']) expect(await figure(id).locator('path.stroke').getAttribute('stroke')).toBe('#16a34a');
    expect(await figure('rect').locator('path.stroke').getAttribute('stroke')).toBe('#dc2626');
    await session.screenshot('annotations-batch.png');

    // The line was measured at 1:50 while the sheet shows 1:100: half its length is 1.98 m, not 3.97 m.
    await clickPage(200, 300);
    expect(await selectedIds()).toEqual(['line']);
    const from = await screenPoint(360, 300);
    const to = await screenPoint(210, 300);
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(to.x, to.y, { steps: 5 });
    await page.mouse.up();
    await expect.poll(() => labelsOf('line')).toEqual(['1.98 m']);
    await session.screenshot('annotations-editor.png');
  });

  it('applies the current scale to a line measured at another one', async () => {
    await openFixture();
    await annotationMode();
    // Measured at 1:200, the sheet now at 1:100: the value halves and the record keeps 1:100.
    await clickPage(200, 360);
    await panel().getByRole('button', { name: 'Aplicar escala actual' }).click();
    await expect.poll(() => labelsOf('far')).toEqual(['7.94 m']);
  });

  it('clears one sheet only, and the saved file carries the current list', async () => {
    await openFixture();
    await annotationMode();
    await panel().getByRole('button', { name: 'Apagar todas' }).click();
    await page.getByRole('alertdialog', { name: 'Apagar todas' }).getByRole('button', { name: 'Apagar' }).click();
    await expect.poll(() => panel().count()).toBe(0);
    await expect.poll(() => layer().count()).toBe(0);

    const saved = join(session.files, 'guardado.dwfx');
    const sent = await saveByDialog<{ id: string }>(session, saved);
    expect(sent.map((a) => a.id)).toEqual(['other', 'other']);
    expect(JSON.stringify(sent)).not.toContain('selected');

    await open(saved);
    await page.locator('.sheet-row[data-sheet-index="1"] .label').click();
    await expect.poll(() => layer().locator('g.annotation').evaluateAll((gs) => gs.map((g) => g.getAttribute('data-annotation-id')))).toEqual(['other', 'other']);
  });

  it('caps a long annotations list and scrolls it, and lets a click beside or below it reach the sheet', async () => {
    const lines = Array.from({ length: 40 }, (_, i) => ({ id: `l${i}`, mode: 'line', pageIndex: 0, points: [pt(60, 60 + i * 12), pt(200, 60 + i * 12)], measurement: 1, label: `${i} m`, segmentLabels: [`${i} m`], scaleXamlToMm: at100 }));
    await open(writeSheetSetDwfx(join(session.files, 'muitas.dwfx'), [{ name: 'Planta' }], [], lines));
    await layer().waitFor();
    await annotationMode();
    const body = panel().locator('.body');
    const box = (await panel().boundingBox())!;
    const area = (await page.locator('.measure-overlay').boundingBox())!;
    expect(box.height).toBeLessThanOrEqual(22 * 16 + 1);
    expect(box.y + box.height).toBeLessThan(area.y + area.height - 100);
    expect(await body.evaluate((b) => b.scrollHeight > b.clientHeight)).toBe(true);
    const bodyBox = (await body.boundingBox())!;
    await page.mouse.move(bodyBox.x + bodyBox.width / 2, bodyBox.y + bodyBox.height / 2);
    await page.mouse.wheel(0, 400);
    await expect.poll(() => body.evaluate((b) => b.scrollTop)).toBeGreaterThan(0);

    // An arrow from just below the panel to just beside it.
    await drawArrow(page, { x: box.x + box.width / 2, y: box.y + box.height + 30 }, { x: box.x - 30, y: box.y + box.height * 0.6 });
    await expect.poll(() => panel().locator('.title').first().textContent()).toBe('Anotações (41)');
  });

  it('keeps labels on screen at 0.5 % zoom', async () => {
    await openFixture();
    const canvas = (await page.locator('canvas').boundingBox())!;
    await page.mouse.move(canvas.x + canvas.width / 2, canvas.y + canvas.height / 2);
    const widthOf = async () => Number(await layer().getAttribute('width'));
    // 1000 page units wide: 5 CSS pixels is 0.5 %.
    for (let i = 0; i < 40 && (await widthOf()) > 5; i++) await page.mouse.wheel(0, 120);
    const width = await widthOf();
    expect(width).toBeLessThanOrEqual(5);
    const label = (await figure('line').locator('text.label').boundingBox())!;
    expect(label.height).toBeGreaterThan(8);
    expect(label.height).toBeLessThan(24);
  });

  it('moves the annotations with their sheet', async () => {
    await openFixture();
    await page.locator('.sheet-row[data-sheet-index="0"] .grip').focus();
    const moved = page.waitForResponse((r) => r.url().endsWith('/__ipc/reorder_pages'));
    await page.keyboard.press('ArrowDown');
    await moved;
    await expect.poll(() => page.locator('.sheet-row[aria-current="page"]').getAttribute('data-sheet-index')).toBe('1');
    expect(await layer().locator('g.annotation').count()).toBe(12);
    await page.locator('.sheet-row[data-sheet-index="0"] .label').click();
    await expect.poll(() => layer().locator('g.annotation').evaluateAll((gs) => gs.map((g) => g.getAttribute('data-annotation-id')))).toEqual(['other', 'other']);
  });
});
