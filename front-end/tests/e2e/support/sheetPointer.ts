// The user's pointer on the shown sheet: points of the drawing area and an arrow drawn with the mouse.
import type { Page } from 'playwright-core';

export interface ScreenPoint {
  x: number;
  y: number;
}

/** A point of the drawing area at fractions of its box. */
export async function onCanvas(page: Page, fx: number, fy: number): Promise<ScreenPoint> {
  const box = (await page.locator('.measure-overlay').boundingBox())!;
  return { x: box.x + box.width * fx, y: box.y + box.height * fy };
}

/** Picks the arrow tool from the measure menu (measure mode switched on when it is off). */
export async function chooseArrowTool(page: Page): Promise<void> {
  const measure = page.getByRole('button', { name: 'Medir' });
  if ((await measure.getAttribute('aria-pressed')) !== 'true') await measure.click();
  await page.getByRole('button', { name: 'Notas', exact: true }).click();
  await page.getByRole('menuitemradio', { name: 'Seta', exact: true }).click();
}

/** Draws an arrow between two screen points of the sheet. */
export async function drawArrow(page: Page, from: ScreenPoint, to: ScreenPoint): Promise<void> {
  await chooseArrowTool(page);
  await page.mouse.click(from.x, from.y);
  await page.mouse.click(to.x, to.y);
}
