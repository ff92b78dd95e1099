// The few accessibility checks the pages must pass: every control and landmark of a role has a name,
// ids are unique, interactive elements are not nested, and the focused element shows a focus ring.

import type { Page } from 'playwright-core';

/** Problems found on the page, one text each; empty when it passes. */
export function accessibilityProblems(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const problems: string[] = [];
    const visible = (e: Element) => {
      const r = (e as HTMLElement).getBoundingClientRect();
      return r.width > 0 && r.height > 0 && getComputedStyle(e).visibility !== 'hidden';
    };
    const nameOf = (e: Element): string => {
      const label = e.getAttribute('aria-label');
      if (label && label.trim()) return label.trim();
      const by = e.getAttribute('aria-labelledby');
      if (by) return by.split(/\s+/).map((id) => document.getElementById(id)?.textContent ?? '').join(' ').trim();
      const text = (e.textContent ?? '').trim();
      if (text) return text;
      return (e.getAttribute('title') ?? '').trim();
    };
    const describe = (e: Element) => `${e.tagName.toLowerCase()}${e.className ? '.' + String(e.className).split(' ')[0] : ''}`;
    const named = 'button, a[href], input:not([type="hidden"]), select, textarea, [role="button"], [role="img"], [role="menuitemradio"], [role="dialog"], [role="separator"][tabindex], [role="application"], [role="tab"]';
    for (const e of document.querySelectorAll(named)) {
      if (!visible(e)) continue;
      if (e.matches('input, select, textarea')) {
        const id = e.id;
        const labelled = e.getAttribute('aria-label') || (id && document.querySelector(`label[for="${id}"]`)) || e.closest('label');
        if (!labelled) problems.push(`${describe(e)} has no label`);
        continue;
      }
      if (nameOf(e) === '') problems.push(`${describe(e)} has no accessible name`);
    }
    const interactive = 'button, a[href], input, select, textarea, [role="button"]';
    for (const e of document.querySelectorAll(interactive)) {
      const outer = e.parentElement?.closest(interactive);
      if (outer) problems.push(`${describe(e)} is nested inside ${describe(outer)}`);
    }
    const ids = new Map<string, number>();
    for (const e of document.querySelectorAll('[id]')) ids.set(e.id, (ids.get(e.id) ?? 0) + 1);
    for (const [id, n] of ids) if (n > 1) problems.push(`id "${id}" is used ${n} times`);
    return problems;
  });
}

/** True when the focused element draws a visible outline or box shadow. */
export function focusRingShown(page: Page): Promise<boolean> {
  return page.evaluate(() => {
    const e = document.activeElement;
    if (!e || e === document.body) return false;
    const style = getComputedStyle(e);
    const outline = style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 1;
    return outline || style.boxShadow !== 'none';
  });
}

/** Presses Tab until the focused element matches `selector`; fails after `limit` presses. */
export async function tabTo(page: Page, selector: string, limit = 60): Promise<void> {
  for (let i = 0; i < limit; i++) {
    await page.keyboard.press('Tab');
    if (await page.evaluate((s) => document.activeElement?.matches(s) ?? false, selector)) return;
  }
  throw new Error(`Tab never reached ${selector}`);
}

/** The accessible name of the focused element. */
export function focusedName(page: Page): Promise<string> {
  return page.evaluate(() => {
    const e = document.activeElement;
    return e?.getAttribute('aria-label') ?? (e?.textContent ?? '').trim();
  });
}
