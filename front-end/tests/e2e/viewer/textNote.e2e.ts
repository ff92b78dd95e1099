// The inline text-note editor in headless Chromium: typing, Enter, Shift+Enter, Escape, and a new
// press while a note is being typed.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { loopbackHostBuilt, startViewer, type Viewer } from './viewerHost';

describe.skipIf(!loopbackHostBuilt())('text notes', () => {
  let viewer: Viewer;

  beforeAll(async () => {
    viewer = await startViewer();
  });

  afterAll(async () => {
    await viewer?.close();
  });

  it('adds notes on Enter and on a new press, and nothing for blank text or Escape', async () => {
    const { page } = viewer;
    const editor = page.locator('textarea.text-note-editor');
    const notes = () => page.evaluate(() => window.canvasHarness.annotations());
    const press = (x: number, y: number) => page.evaluate((at) => window.canvasHarness.pressTextTool(at), { page: { x, y }, screen: { x: x + 5, y: y + 5 } });
    const open = () => page.evaluate(() => window.canvasHarness.noteEditorOpen());

    await page.evaluate(() => window.canvasHarness.showPage(2));
    await press(10, 20);
    await expect.poll(() => editor.evaluate((e) => e === document.activeElement)).toBe(true);
    expect(await editor.getAttribute('placeholder')).toBe('Escreve aqui… (Enter confirma, Esc cancela)');
    await page.keyboard.type('Primeira');
    // A new press keeps what was typed as a note at the first place and opens an empty editor.
    await press(300, 200);
    await expect.poll(notes).toEqual([{ mode: 'text', pageIndex: 2, points: [{ x: 10, y: 20 }], label: 'Primeira', text: 'Primeira' }]);
    expect(await editor.inputValue()).toBe('');
    expect(await page.evaluate(() => window.canvasHarness.tool())).toBe('annotate-text');

    await page.keyboard.type('   ');
    await page.keyboard.press('Enter');
    await expect.poll(open).toBe(false);
    expect(await notes()).toHaveLength(1);
    expect(await page.evaluate(() => window.canvasHarness.tool())).toBe('annotate-text');

    await press(50, 60);
    await page.keyboard.type('x');
    await page.keyboard.press('Escape');
    await expect.poll(open).toBe(false);
    expect(await notes()).toHaveLength(1);

    await press(70, 80);
    await page.keyboard.type('  Linha 1');
    await page.keyboard.press('Shift+Enter');
    await page.keyboard.type('Linha 2 ');
    await page.keyboard.press('Enter');
    await expect.poll(notes).toHaveLength(2);
    expect((await notes())[1]).toEqual({ mode: 'text', pageIndex: 2, points: [{ x: 70, y: 80 }], label: 'Linha 1\nLinha 2', text: 'Linha 1\nLinha 2' });
    expect(await open()).toBe(false);
    expect(await page.evaluate(() => window.canvasHarness.tool())).toBe('select');
  });
});
