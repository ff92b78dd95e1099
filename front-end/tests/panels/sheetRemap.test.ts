import { describe, expect, it } from 'vitest';
import { currentAfter, remapPageMap, remapPageRecords, remapPosition, type SheetEdit } from '../../src/panels/sheetRemap';

const move = (from: number, to: number): SheetEdit => ({ kind: 'move', from, to });
const removal = (index: number): SheetEdit => ({ kind: 'remove', index });

describe('sheet positions after an edit', () => {
  // Five sheets 0..4: where each one stands afterwards.
  it.each([
    ['move 0 to 2', move(0, 2), [2, 0, 1, 3, 4]],
    ['move 3 to 1', move(3, 1), [0, 2, 3, 1, 4]],
    ['move 4 to 0', move(4, 0), [1, 2, 3, 4, 0]],
    ['move 1 to 1', move(1, 1), [0, 1, 2, 3, 4]],
    ['remove 0', removal(0), [null, 0, 1, 2, 3]],
    ['remove 2', removal(2), [0, 1, null, 2, 3]],
    ['remove 4', removal(4), [0, 1, 2, 3, null]],
  ])('%s', (_, edit, after) => {
    expect([0, 1, 2, 3, 4].map((p) => remapPosition(edit, p))).toEqual(after);
  });

  it.each([
    ['the moved current sheet goes with it', move(0, 2), 0, 2],
    ['a sheet moved forward past the current one', move(0, 2), 2, 1],
    ['a sheet moved backward before the current one', move(3, 1), 1, 2],
    ['a move beside the current one', move(3, 4), 1, 1],
    ['the current first sheet removed', removal(0), 0, 0],
    ['the current middle sheet removed', removal(2), 2, 1],
    ['a sheet before the current one removed', removal(1), 3, 2],
    ['a sheet after the current one removed', removal(3), 1, 1],
  ])('current sheet: %s', (_, edit, before, after) => {
    expect(currentAfter(edit, before)).toBe(after);
  });
});

describe('per-sheet records follow their sheets', () => {
  const marks = [
    { id: 'a', pageIndex: 0 },
    { id: 'b', pageIndex: 1 },
    { id: 'c', pageIndex: 2 },
    { id: 'd', pageIndex: 2 },
  ];
  const scales = new Map([
    [0, '1:50'],
    [2, '1:200'],
  ]);

  it.each([
    ['reorder 0 to 2', move(0, 2), { a: 2, b: 0, c: 1, d: 1 }, [[2, '1:50'], [1, '1:200']]],
    ['reorder 2 to 0', move(2, 0), { a: 1, b: 2, c: 0, d: 0 }, [[1, '1:50'], [0, '1:200']]],
    ['removal of sheet 1', removal(1), { a: 0, c: 1, d: 1 }, [[0, '1:50'], [1, '1:200']]],
    ['removal of sheet 2', removal(2), { a: 0, b: 1 }, [[0, '1:50']]],
  ])('%s', (_, edit, annotationPages, scaleEntries) => {
    const moved = remapPageRecords(edit, marks);
    expect(Object.fromEntries(moved.map((m) => [m.id, m.pageIndex]))).toEqual(annotationPages);
    expect([...remapPageMap(edit, scales)]).toEqual(scaleEntries);
  });

  it('leaves the records it does not move untouched', () => {
    const moved = remapPageRecords(move(1, 2), marks);
    expect(moved[0]).toBe(marks[0]);
  });
});
