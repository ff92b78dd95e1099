import { describe, expect, it } from 'vitest';
import { unshapedTextFor, withoutLigatures } from '../../src/viewer/unshapedText';

const Z = '\u200C';

describe('unshaped page text', () => {
  it.each([
    ['buttons', `b${Z}u${Z}t${Z}t${Z}o${Z}n${Z}s`],
    ['fi fl', `f${Z}i f${Z}l`],
    ['a\u0301b', `a\u0301${Z}b`],
    ['𝒜b', `𝒜${Z}b`],
    ['', ''],
  ])('separates %j into %j', (text, expected) => {
    expect(withoutLigatures(text)).toBe(expected);
  });

  it('uses the context switch where there is one, leaving the text as it is', () => {
    const ctx = { textRendering: 'auto' } as unknown as CanvasRenderingContext2D;
    expect(unshapedTextFor(ctx)('office')).toBe('office');
    expect(ctx.textRendering).toBe('optimizeSpeed');
    expect(unshapedTextFor({} as CanvasRenderingContext2D)('ff')).toBe(`f${Z}f`);
  });
});
