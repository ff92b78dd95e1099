// The annotation tools drawn by pointer on the measuring overlay against the real back-end: each
// gives its record, listed in the panel and drawn on the layer, and all of them are saved in a DWFx.
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { loopbackHostBuilt } from './support/loopbackHost';
import { openByDialog, saveByDialog, sessionPerTest, type Session } from './support/session';
import { writeMeasureDwfx } from './measure/measureSheets';

type Point = { x: number; y: number };
const pt = (x: number, y: number): Point => ({ x, y });

/**
 * One figure per tool, in the first sheet's empty lower half (the sheet's lines end above y = 400),
 * apart from each other so that no press snaps to an earlier figure.
 */
const drawn = [
  { item: 'Seta', presses: [pt(80, 480), pt(240, 620)], mode: 'arrow', row: 'Seta', points: [pt(80, 480), pt(240, 620)] },
  { item: 'Elipse', presses: [pt(300, 480), pt(420, 620)], mode: 'ellipse', row: 'Elipse', points: [pt(300, 480), pt(420, 620)] },
  {
    item: 'Nuvem',
    presses: [pt(480, 480), pt(600, 620)],
    mode: 'cloud',
    row: 'Nuvem',
    points: [pt(480, 480), pt(600, 480), pt(600, 620), pt(480, 620)],
  },
  {
    item: 'Livre',
    presses: [pt(660, 480), pt(780, 500), pt(720, 640)],
    finish: 'Enter',
    mode: 'cloud',
    row: 'Nuvem',
    points: [pt(660, 480), pt(780, 500), pt(720, 640)],
  },
  { item: 'Texto', presses: [pt(860, 560)], typed: 'Rever cota', mode: 'text', row: 'Texto', points: [pt(860, 560)] },
];

interface SavedRecord {
  id: string;
  mode: string;
  pageIndex: number;
  points: Point[];
  text?: string;
}

let session: Session;
let page: Page;

const marks = () => page.locator('.measure-overlay svg.marks');
const layerIds = () =>
  page.locator('svg[aria-label="Camada de anotações de medição"] g.annotation').evaluateAll((gs) => gs.map((g) => g.getAttribute('data-annotation-id')));
const rows = () => page.locator('.annotations-panel .row');

async function open(path: string): Promise<void> {
  await openByDialog(session, path);
  await marks().waitFor();
}

/** The screen point of a page point, and one CSS pixel in page units. */
async function onScreen(p: Point): Promise<{ x: number; y: number; pixel: number }> {
  return marks().evaluate(
    (svg, [x, y]) => {
      const m = (svg as SVGSVGElement).getScreenCTM()!;
      const s = new DOMPoint(x, y).matrixTransform(m);
      return { x: s.x, y: s.y, pixel: 1 / m.a };
    },
    [p.x, p.y] as const,
  );
}

async function chooseTool(item: string): Promise<void> {
  await page.getByRole('button', { name: 'Notas', exact: true }).click();
  await page.getByRole('menuitemradio', { name: item, exact: true }).click();
}

describe.skipIf(!loopbackHostBuilt())('annotation tools', () => {
  sessionPerTest({
    viewport: { width: 1200, height: 800 },
    started: (started) => {
      session = started;
      page = started.page;
    },
  });

  it('draws an arrow, an ellipse, both clouds and a note by pointer, and saves them in the DWFx', async () => {
    await open(writeMeasureDwfx(join(session.files, 'notas.dwfx')));
    await page.getByRole('button', { name: 'Medir' }).click();

    let pixel = 0;
    for (const [i, tool] of drawn.entries()) {
      await chooseTool(tool.item);
      for (const p of tool.presses) {
        const at = await onScreen(p);
        pixel = at.pixel;
        await page.mouse.click(at.x, at.y);
      }
      if (tool.finish) await page.keyboard.press(tool.finish);
      if (tool.typed) {
        // Typed straight after the press: the editor has the focus as soon as it opens.
        await page.locator('textarea.text-note-editor').waitFor();
        await page.keyboard.type(tool.typed);
        await page.keyboard.press('Enter');
      }
      await expect.poll(() => rows().count(), { message: tool.item }).toBe(i + 1);
      expect(await rows().last().locator('.mode').textContent(), tool.item).toBe(tool.row);
      await expect.poll(layerIds, { message: tool.item }).toHaveLength(i + 1);
    }
    expect(await rows().last().locator('.name').textContent()).toBe('Rever cota');
    await session.screenshot('annotation-tools-drawn.png');

    const saved = join(session.files, 'guardado.dwfx');
    const records = await saveByDialog<SavedRecord>(session, saved);
    expect(records.map((r) => [r.mode, r.pageIndex])).toEqual(drawn.map((t) => [t.mode, 0]));
    for (const [i, tool] of drawn.entries()) {
      const got = records[i].points;
      expect(got, tool.item).toHaveLength(tool.points.length);
      // A press lands on a whole pixel, so a point is off by at most about one pixel's width.
      got.forEach((p, j) => {
        expect(Math.abs(p.x - tool.points[j].x), tool.item).toBeLessThanOrEqual(pixel);
        expect(Math.abs(p.y - tool.points[j].y), tool.item).toBeLessThanOrEqual(pixel);
      });
    }
    expect(records[4].text).toBe('Rever cota');

    // The drawing without annotations first, so the records shown next can only come from the saved file.
    await open(join(session.files, 'notas.dwfx'));
    await expect.poll(() => rows().count()).toBe(0);
    await open(saved);
    await expect.poll(layerIds).toEqual(records.map((r) => r.id));
  });
});
