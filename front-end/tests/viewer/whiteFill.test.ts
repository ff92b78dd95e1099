import { describe, expect, it } from 'vitest';
import { isWhite } from '../../src/viewer/whiteFill';

describe('isWhite', () => {
  it.each([
    ['#FFFFFF', true],
    ['#ffffff', true],
    ['rgba(255,255,255,0.500)', true],
    ['rgb(255, 255, 255)', true],
    ['white', true],
    ['#FFFFFE', false],
    ['rgba(255,255,254,1.000)', false],
    ['#000000', false],
  ])('%s → %s', (colour, white) => {
    expect(isWhite(colour)).toBe(white);
  });
});
