import { describe, expect, it } from 'vitest';
import { loopbackHostBuilt } from './support/loopbackHost';
import { noticesShown, openApp, sessionPerTest, type Session } from './support/session';

let session: Session;

describe.skipIf(!loopbackHostBuilt())('welcome screen', () => {
  sessionPerTest({ started: (started) => (session = started) });

  it('shows the drop zone and the recent files, loading nothing from outside the application', async () => {
    const page = session.page;
    await page.evaluate(() => {
      const minute = 60_000;
      localStorage.setItem(
        'pemra-recent-files',
        JSON.stringify([
          { path: '/obras/Moradia T3/Planta piso 0.dwfx', name: 'Planta piso 0', openedAt: new Date(Date.now() - 5 * minute).toISOString() },
          { path: '/obras/<img src=x onerror="document.title=1">.dwf', name: '<img src=x onerror="document.title=1">', openedAt: new Date(Date.now() - 30 * 60 * minute).toISOString() },
        ]),
      );
    });
    await openApp(session);
    await expect.poll(() => page.getByText('Arraste um ficheiro DWF, DWFx ou PDF para aqui').isVisible()).toBe(true);
    expect(await page.getByText('5 min atrás').isVisible()).toBe(true);
    expect(await page.getByText('Ontem').isVisible()).toBe(true);
    // A name from storage is shown as text, never made into markup.
    expect(await page.getByText('<img src=x onerror="document.title=1">', { exact: true }).isVisible()).toBe(true);
    expect(await page.locator('.recent img').count()).toBe(0);
    expect(await page.title()).toBe('Zelbo Tavro 2D');
    const font = await page.evaluate(async () => {
      await document.fonts.ready;
      return document.fonts.check('16px Inter');
    });
    expect(font).toBe(true);
    await session.screenshot('welcome.png');
    expect(session.browser.outsideRequests).toEqual([]);
  });

  it('removes a recent file that no longer exists, with the open error', async () => {
    const missing = `${session.files}/apagado.dwfx`;
    const kept = session.other('guardado.dwfx'); // listed, never opened
    await session.page.evaluate(
      ([a, b]) =>
        localStorage.setItem(
          'pemra-recent-files',
          JSON.stringify([
            { path: a, name: 'apagado', openedAt: new Date().toISOString() },
            { path: b, name: 'guardado', openedAt: new Date().toISOString() },
          ]),
        ),
      [missing, kept],
    );
    await openApp(session);
    const page = session.page;
    await page.getByText('apagado', { exact: true }).click();
    await expect.poll(() => noticesShown(page)).toContainEqual({ type: 'error', title: 'Erro', message: `Ficheiro não encontrado: ${missing}` });
    await expect.poll(() => page.getByText('apagado', { exact: true }).count()).toBe(0);
    expect(await page.getByText('guardado', { exact: true }).isVisible()).toBe(true);
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('pemra-recent-files') ?? '[]'));
    expect(stored.map((e: { path: string }) => e.path)).toEqual([kept]);
  });

  it('switches every text to English and back, keeping the sidebar width and the open tab', async () => {
    const page = session.page;
    const handle = page.locator('.resize-handle[role="separator"]');
    expect(await handle.getAttribute('aria-label')).toBe('Redimensionar barra lateral');
    await handle.focus();
    await page.keyboard.press('End');
    await page.getByRole('button', { name: 'Camadas' }).click();
    await page.getByRole('button', { name: 'Português' }).click();
    await page.getByRole('menuitemradio', { name: 'English' }).click();
    await expect.poll(() => page.getByText('Drag a DWF, DWFx or PDF file here').isVisible()).toBe(true);
    expect(await page.getByText('or click to open').isVisible()).toBe(true);
    expect(await page.getByRole('button', { name: 'English' }).isVisible()).toBe(true);
    expect(await handle.getAttribute('aria-valuenow')).toBe('520');
    expect(await handle.getAttribute('aria-label')).toBe('Resize sidebar');
    expect(await page.getByRole('button', { name: 'Camadas' }).getAttribute('aria-pressed')).toBe('true');
    await page.getByRole('button', { name: 'English' }).click();
    await page.getByRole('menuitemradio', { name: 'Português' }).click();
    await expect.poll(() => page.getByText('Arraste um ficheiro DWF, DWFx ou PDF para aqui').isVisible()).toBe(true);
  });

  it('remembers the dark theme for the next start', async () => {
    const page = session.page;
    await page.getByRole('button', { name: 'Sistema' }).click();
    await page.getByRole('menuitemradio', { name: 'Escuro' }).click();
    expect(await page.evaluate(() => document.documentElement.classList.contains('dark'))).toBe(true);
    await openApp(session);
    expect(await page.evaluate(() => document.documentElement.classList.contains('dark'))).toBe(true);
    expect(await page.evaluate(() => localStorage.getItem('theme-mode'))).toBe('dark');
  });
});
