import { describe, expect, it } from 'vitest';
import { filterSheets, searchableTexts } from '../../src/panels/sheetSearch';

const sheets = ['a-101', 'B-200', 'Corte Ção'].map((name, index) => ({ index, name }));
const texts = searchableTexts(['PLANTA do piso', 'pormenor A-1 escada', 'ÁGUA']);

describe('sheet search', () => {
  it.each([
    ['', [0, 1, 2], false],
    ['   ', [0, 1, 2], false],
    ['A-1', [0, 1], false],
    [' planta ', [0], false],
    ['ção', [2], false],
    ['cao', [], true],
    ['água', [2], false],
    ['agua', [], true],
    ['zzz', [], true],
  ])('query %j shows %j', (query, shown, noResults) => {
    const filter = filterSheets(sheets, query, texts);
    expect([...filter.shown]).toEqual(shown);
    expect(filter.noResults).toBe(noResults);
  });

  it('matches by name only where no text is loaded', () => {
    expect([...filterSheets(sheets, 'escada', []).shown]).toEqual([]);
    expect([...filterSheets(sheets, 'b-2', []).shown]).toEqual([1]);
  });
});
