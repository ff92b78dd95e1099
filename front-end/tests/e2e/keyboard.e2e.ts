// The application with the keyboard only: a recent file opened with Tab and Enter, the theme and
// language menus opened, moved through and closed, another sheet chosen; the focus is visible at every
// step, and the welcome screen and the document view pass the accessibility checks.

import { join } from 'node:path';
import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { accessibilityProblems, focusedName, focusRingShown, tabTo } from './support/accessibility';
import { launchChromium } from './support/browser';
import { loopbackHostBuilt } from './support/loopbackHost';
import { openApp, startSession, type Session } from './support/session';
import { writeDenseDwfx } from './viewer/denseSheet';

let chromium: Browser;
let session: Session;

describe.skipIf(!loopbackHostBuilt())('keyboard and accessible names', () => {
  let drawing: string;

  beforeAll(async () => {
    chromium = await launchChromium();
    session = await startSession(chromium);
    drawing = join(session.files, 'plano-duas-folhas.dwfx');
    writeDenseDwfx(drawing, 1000);
    await openApp(session);
    await session.page.evaluate(
      (path) => localStorage.setItem('pemra-recent-files', JSON.stringify([{ path, name: 'plano-duas-folhas', openedAt: new Date().toISOString() }])),
      drawing,
    );
    await openApp(session);
  });

  afterAll(async () => {
    await session?.close();
    await chromium?.close();
  });

  it('passes the accessibility checks on the welcome screen, the recent row named on its own', async () => {
    const { page } = session;
    expect(await accessibilityProblems(page)).toEqual([]);
    const row = page.getByRole('button', { name: 'plano-duas-folhas', exact: true });
    expect(await row.count()).toBe(1);
    expect(await page.getByRole('button', { name: 'Remover', exact: false }).count()).toBe(1);
  });

  it('opens and closes the theme and language menus with the keyboard, the focus going back to the button', async () => {
    const { page } = session;
    for (const name of ['Sistema', 'Português']) {
      await page.getByRole('button', { name, exact: true }).focus();
      expect(await focusRingShown(page)).toBe(true);
      await page.keyboard.press('Enter');
      await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute('role'))).toBe('menuitemradio');
      const first = await focusedName(page);
      await page.keyboard.press('ArrowDown');
      expect(await focusedName(page)).not.toBe(first);
      expect(await focusRingShown(page)).toBe(true);
      await session.screenshot(`keyboard-menu-${name}.png`);
      await page.keyboard.press('Escape');
      await expect.poll(() => page.getByRole('menu').count()).toBe(0);
      expect(await focusedName(page)).toBe(name);
    }
    // Arrow down on the closed button opens the menu; Enter chooses the focused item.
    await page.getByRole('button', { name: 'Sistema', exact: true }).focus();
    await page.keyboard.press('ArrowDown');
    await expect.poll(() => focusedName(page)).toBe('Sistema');
    await page.keyboard.press('ArrowUp');
    expect(await focusedName(page)).toBe('Escuro');
    await page.keyboard.press('Enter');
    await expect.poll(() => page.evaluate(() => document.documentElement.classList.contains('dark'))).toBe(true);
    expect(await focusedName(page)).toBe('Escuro');
  });

  it('opens a recent file with Tab and Enter, with a visible focus ring in the dark theme', async () => {
    const { page } = session;
    await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
    await tabTo(page, '.open-row');
    expect(await focusedName(page)).toBe('plano-duas-folhas');
    expect(await focusRingShown(page)).toBe(true);
    await session.screenshot('keyboard-recent-row.png');
    await page.keyboard.press('Enter');
    await page.locator('[role="img"][aria-label]').waitFor();
    await expect.poll(() => page.locator('[aria-current="page"]').count()).toBe(1);
  });

  it('switches sheet with the keyboard, the current sheet and the canvas named', async () => {
    const { page } = session;
    const canvasName = () => page.locator('.perf-canvas').getAttribute('aria-label');
    const first = await canvasName();
    expect(first).toBeTruthy();
    await tabTo(page, '.sheet-row:not([aria-current]) .label');
    expect(await focusRingShown(page)).toBe(true);
    await page.keyboard.press('Enter');
    await expect.poll(canvasName).not.toBe(first);
    expect(await page.locator('[aria-current="page"]').textContent()).toContain(await canvasName());
    await session.screenshot('keyboard-sheet-switch.png');
    expect(await accessibilityProblems(page)).toEqual([]);
  });
});
