import { describe, expect, it } from 'vitest';
import { fallbackIcon, iconShapes, icons } from '../../src/services/icons';

const named = `folder-open, file, file-text, file-pdf, plus, save, printer, download, angle, radius, circle-area, arc, ruler,
pen-tool, pencil, check, check-circle, x, refresh-cw, alert-circle, trash-2, eye, eye-off, list, grid, layers, sliders, grip,
chevron-up, chevron-down, chevron-right, chevron-left, arrow-up, arrow-down, sun, moon, monitor, signature, shield-check,
shield, lock, info, alert-triangle, clipboard, search, hash, zoom-in, zoom-out, maximize, file-plus, merge, mail, flag-pt,
flag-en, ratio, multiply, overlay, split-h, split-v, compare, mouse-pointer, target, type, polyline, polygon, measure-rect,
measure-area-rect, cloud, cloud-rect, arrow, ellipse, shield-x, minus-circle, credit-card, smartphone, loader, x-circle`
  .split(',')
  .map((name) => name.trim());

describe('icon set', () => {
  it('draws the 71 named icons and the six the dialogs ask for, in order, each with its own drawing', () => {
    expect(Object.keys(icons)).toEqual(named);
    for (const name of named) {
      expect(iconShapes(name), name).not.toBe(fallbackIcon);
      expect(iconShapes(name).length, name).toBeGreaterThan(0);
    }
  });

  it.each(['shield-off', 'toString', '__proto__'])(
    'shows the fallback glyph for %s, which the set does not have',
    (name) => {
      expect(iconShapes(name)).toBe(fallbackIcon);
    },
  );
});
