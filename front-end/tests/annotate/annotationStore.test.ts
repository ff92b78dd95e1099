import { get } from 'svelte/store';
import { beforeEach, describe, expect, it } from 'vitest';
import {
  addAnnotation,
  addToSelection,
  annotations,
  clearAnnotations,
  clearSelection,
  clearSheetAnnotations,
  loadAnnotations,
  removeAnnotation,
  removeFromSelection,
  removeSelectedOnSheet,
  selectAnnotation,
  selectedAnnotationId,
  selectedAnnotationIds,
  toggleSelection,
  updateAnnotation,
} from '../../src/annotate/annotationStore';
import type { AnnotationRecord } from '../../src/annotate/annotationRecord';

const record = (id: string, pageIndex = 0, extra: Partial<AnnotationRecord> = {}): AnnotationRecord => ({
  id,
  mode: 'arrow',
  pageIndex,
  points: [
    { x: 0, y: 0 },
    { x: 10, y: 10 },
  ],
  measurement: 0,
  label: '',
  selected: false,
  ...extra,
});

const ids = () => get(annotations).map((r) => r.id);
const selection = () => [...get(selectedAnnotationIds)].sort();

beforeEach(() => clearAnnotations());

describe('annotation store', () => {
  it('adds in order, updates by merging and removes every record with the id', () => {
    addAnnotation(record('a'));
    addAnnotation(record('b'));
    addAnnotation(record('a', 1));
    const before = get(annotations);
    updateAnnotation('a', { color: '#16a34a', name: 'Norte' });
    const after = get(annotations);
    expect(after.map((r) => [r.id, r.color, r.name, r.pageIndex])).toEqual([
      ['a', '#16a34a', 'Norte', 0],
      ['b', undefined, undefined, 0],
      ['a', '#16a34a', 'Norte', 1],
    ]);
    expect(before[0].color).toBeUndefined();
    expect(after[1]).toBe(before[1]);

    selectAnnotation('a');
    removeAnnotation('a');
    expect(ids()).toEqual(['b']);
    expect(selection()).toEqual([]);
  });

  it('changes nothing for an id that is not there', () => {
    addAnnotation(record('a'));
    const list = get(annotations);
    updateAnnotation('zz', { color: 'red' });
    removeAnnotation('zz');
    expect(get(annotations)).toBe(list);
  });

  it('keeps the selection by the rules of each operation', () => {
    const steps: [() => void, string[], string | null][] = [
      [() => selectAnnotation('a'), ['a'], 'a'],
      [() => addToSelection('b'), ['a', 'b'], null],
      [() => toggleSelection('a'), ['b'], 'b'],
      [() => toggleSelection('c'), ['b', 'c'], null],
      [() => removeFromSelection('c'), ['b'], 'b'],
      [() => selectAnnotation(null), [], null],
      [() => addToSelection('a'), ['a'], 'a'],
      [() => clearSelection(), [], null],
    ];
    for (const [step, selected, single] of steps) {
      step();
      expect(selection()).toEqual(selected);
      expect(get(selectedAnnotationId)).toBe(single);
    }
  });

  it('removes the selection of one sheet only, and clears one sheet only', () => {
    loadAnnotations([record('a', 0), record('b', 1), record('c', 1), record('d', 2)]);
    selectAnnotation('a');
    addToSelection('b');
    removeSelectedOnSheet(1);
    expect(ids()).toEqual(['a', 'c', 'd']);
    expect(selection()).toEqual(['a']);

    clearSheetAnnotations(1);
    expect(ids()).toEqual(['a', 'd']);
    expect(selection()).toEqual([]);
  });

  it('loads a document list with every record unselected, after clearing the previous one', () => {
    addAnnotation(record('old'));
    selectAnnotation('old');
    const { selected: _, ...fromFile } = record('file');
    loadAnnotations([fromFile]);
    expect(get(annotations)).toEqual([{ ...fromFile, selected: false }]);
    expect(selection()).toEqual([]);
  });
});
