// The sheets grid of a large set, driven by the pointer and the keyboard: only the tiles near the
// screen are built, yet every sheet is reached by scrolling, clicking, Tab and dragging.
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { loopbackHostBuilt } from './support/loopbackHost';
import { openByDialog, sessionPerFile, type Session } from './support/session';
import { writeSheetSetDwfx, type SheetSpec } from './support/sheetSet';

const SHEETS = 2000;
const name = (i: number) => `Folha ${String(i + 1).padStart(4, '0')}`;
const sheets: SheetSpec[] = Array.from({ length: SHEETS }, (_, i) => ({
  name: name(i),
  layers: [{ name: 'L', color: '#2980b9', square: { x: 100, y: 100, size: 400 } }],
}));

let session: Session;
let page: Page;

const tile = (i: number) => page.locator(`.tile[data-sheet-index="${i}"]`);
const status = () => page.getByText(/^Página \d+ de \d+$/).textContent();

/** Positions of the tiles wholly or partly inside the scrolling panel. */
function tilesOnScreen(): Promise<number[]> {
  return page.evaluate(() => {
    const panel = document.querySelector('.panel')!.getBoundingClientRect();
    return [...document.querySelectorAll<HTMLElement>('.tile')]
      .filter((t) => {
        const r = t.getBoundingClientRect();
        return r.bottom > panel.top && r.top < panel.bottom;
      })
      .map((t) => Number(t.dataset.sheetIndex));
  });
}

/** Scrolls the panel with the mouse wheel until `done` holds. */
async function wheelUntil(deltaY: number, done: () => Promise<boolean>): Promise<void> {
  const box = (await page.locator('.panel').boundingBox())!;
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  while (!(await done())) {
    // The panel's next scroll event, listened for before the wheel turns: on a loaded machine the scroll
    // may come long after the wheel.
    const scroll = await page.locator('.panel').evaluateHandle((p) => ({
      done: new Promise<void>((resolve) => p.addEventListener('scroll', () => resolve(), { once: true })),
    }));
    await page.mouse.wheel(0, deltaY);
    await scroll.evaluate((s) => s.done);
  }
}

/** The set open in the grid view; opened by the first test that needs it (a poll must run in a test). */
let opened: Promise<void> | null = null;
function gridOpen(): Promise<void> {
  opened ??= (async () => {
    await openByDialog(session, writeSheetSetDwfx(join(session.files, 'grelha.dwfx'), sheets));
    await page.getByRole('button', { name: 'Vista de grelha' }).click();
    await tile(0).waitFor();
  })();
  return opened;
}

const focusedTile = () => page.evaluate(() => document.activeElement?.getAttribute('data-sheet-index') ?? null);

const atTop = () => page.locator('.panel').evaluate((p) => p.scrollTop === 0);

describe.skipIf(!loopbackHostBuilt())(`sheets grid of ${SHEETS} sheets`, () => {
  sessionPerFile((started) => {
    session = started;
    page = started.page;
  });

  it('builds only the tiles near the screen and opens the last sheet after scrolling to it', async () => {
    await gridOpen();
    expect(await page.locator('.tile').count()).toBeLessThan(60);
    await wheelUntil(20_000, async () => {
      const shown = await tilesOnScreen();
      return shown.includes(SHEETS - 1);
    });
    // The panel's height holds every row: its end is the last row's end.
    const end = await page.locator('.panel').evaluate((p) => p.scrollHeight - p.scrollTop - p.clientHeight);
    expect(end).toBeLessThanOrEqual(1);
    expect(await page.locator('.tile').count()).toBeLessThan(60);
    expect(await tile(0).count()).toBe(0);

    await tile(SHEETS - 1).click();
    await expect.poll(() => tile(SHEETS - 1).getAttribute('aria-current')).toBe('page');
    await expect.poll(status).toBe(`Página ${SHEETS} de ${SHEETS}`);
    expect(await tile(SHEETS - 1).locator('.name').textContent()).toBe(name(SHEETS - 1));
  });

  it('shows thumbnails for the tiles scrolled into view', async () => {
    await gridOpen();
    await wheelUntil(-3000, async () => {
      const shown = await tilesOnScreen();
      return Math.min(...shown) < SHEETS / 2;
    });
    const shown = await tilesOnScreen();
    const withImage = () => page.evaluate((shown) => shown.filter((i) => document.querySelector(`.tile[data-sheet-index="${i}"] .thumbnail canvas`)).length, shown);
    await expect.poll(withImage).toBe(shown.length);
  });

  it('walks the tiles with Tab past the ones first built and opens one with Enter', async () => {
    await gridOpen();
    await wheelUntil(-20_000, atTop);
    // From the view button, Tab goes through the tiles in order.
    await page.getByRole('button', { name: 'Vista de grelha' }).click();
    const built = await page.locator('.tile').count();
    for (let i = 0; i <= built + 4; i++) {
      await page.keyboard.press('Tab');
      await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute('data-sheet-index'))).toBe(String(i));
    }
    await page.keyboard.press('Enter');
    await expect.poll(status).toBe(`Página ${built + 5} de ${SHEETS}`);
    expect(await tilesOnScreen()).toContain(built + 4);
  });

  it('keeps the focus on a tile scrolled far away, so that Tab and Enter go on from it', async () => {
    await gridOpen();
    await wheelUntil(-20_000, atTop);
    await page.getByRole('button', { name: 'Vista de grelha' }).click();
    for (let i = 0; i < 3; i++) await page.keyboard.press('Tab');
    await expect.poll(focusedTile).toBe('2');
    await wheelUntil(20_000, async () => Math.min(...(await tilesOnScreen())) > SHEETS / 2);
    expect(await focusedTile()).toBe('2');
    await page.keyboard.press('Tab');
    await expect.poll(focusedTile).toBe('3');
    expect(await tilesOnScreen()).toContain(3);
    await page.keyboard.press('Enter');
    await expect.poll(status).toBe(`Página 4 de ${SHEETS}`);
  });

  it('moves a sheet by dragging its tile onto another', async () => {
    await gridOpen();
    await wheelUntil(-20_000, atTop);
    const from = (await tile(0).boundingBox())!;
    const onto = (await tile(3).boundingBox())!;
    await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
    await page.mouse.down();
    await page.mouse.move(onto.x + onto.width * 0.75, onto.y + onto.height / 2, { steps: 8 });
    await expect.poll(() => tile(4).evaluate((t) => t.classList.contains('drop-before'))).toBe(true);
    const moved = page.waitForResponse((r) => r.url().endsWith('/__ipc/reorder_pages'));
    await page.mouse.up();
    expect((await moved).request().postDataJSON()).toMatchObject({ from: 0, to: 3 });
    await expect.poll(() => tile(3).locator('.name').textContent()).toBe(name(0));
    expect(await tile(0).locator('.name').textContent()).toBe(name(1));
    expect(await tile(3).locator('.number').textContent()).toBe(`4 / ${SHEETS}`);
  });

  it('scrolls the panel while a dragged tile is held at its bottom edge, and moves the sheet to where the drag ends', async () => {
    await gridOpen();
    await wheelUntil(-20_000, atTop);
    const from = (await tile(0).boundingBox())!;
    const panel = (await page.locator('.panel').boundingBox())!;
    await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
    await page.mouse.down();
    await page.mouse.move(panel.x + panel.width / 4, panel.y + panel.height - 4, { steps: 8 });
    await expect.poll(async () => Math.min(...(await tilesOnScreen()))).toBeGreaterThan(30);
    // Away from the edge the scrolling stops; the drop goes before the tile under the pointer.
    await page.mouse.move(panel.x + panel.width / 4, panel.y + panel.height / 2, { steps: 4 });
    const shown = (await tilesOnScreen()).filter((i) => i % 2 === 0);
    const onto = shown[Math.floor(shown.length / 2)];
    expect(onto).toBeGreaterThan(30);
    const box = (await tile(onto).boundingBox())!;
    await page.mouse.move(box.x + box.width / 5, box.y + box.height / 2, { steps: 4 });
    await expect.poll(() => tile(onto).evaluate((t) => t.classList.contains('drop-before'))).toBe(true);
    const moved = page.waitForResponse((r) => r.url().endsWith('/__ipc/reorder_pages'));
    await page.mouse.up();
    expect((await moved).request().postDataJSON()).toMatchObject({ from: 0, to: onto - 1 });
  });
});
