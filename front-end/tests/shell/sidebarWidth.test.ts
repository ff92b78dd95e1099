import { describe, expect, it } from 'vitest';
import { clampSidebarWidth, widthAfterKey } from '../../src/shell/sidebarWidth';

describe('sidebar width', () => {
  it('stays between 180 and 520 px while dragged', () => {
    expect(clampSidebarWidth(260 + 500)).toBe(520);
    expect(clampSidebarWidth(260 - 500)).toBe(180);
    expect(clampSidebarWidth(300)).toBe(300);
  });

  it.each([
    [260, 'ArrowLeft', false, 244],
    [260, 'ArrowRight', false, 276],
    [260, 'ArrowRight', true, 324],
    [200, 'ArrowLeft', true, 180],
    [510, 'ArrowRight', false, 520],
    [300, 'Home', false, 180],
    [300, 'End', false, 520],
    [300, 'Enter', false, null],
    [300, 'ArrowUp', false, null],
  ])('from %i px, %s (shift %s) gives %s', (width, key, shift, expected) => {
    expect(widthAfterKey(width, key, shift)).toBe(expected);
  });
});
