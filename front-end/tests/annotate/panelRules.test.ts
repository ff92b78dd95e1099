import { describe, expect, it } from 'vitest';
import type { AnnotationRecord } from '../../src/annotate/annotationRecord';
import {
  batchValues,
  limitAfterScroll,
  modeNameKey,
  openRowAfterSelection,
  propertyFields,
  rowBatch,
  rowName,
  rowStandIn,
  rowsToMake,
  rowTooltip,
  swatchColor,
} from '../../src/annotate/panelRules';

const make = (fields: Partial<AnnotationRecord>): AnnotationRecord => ({
  id: 'a',
  mode: 'line',
  pageIndex: 0,
  points: [],
  measurement: 0,
  label: '3.20 m',
  selected: false,
  ...fields,
});

describe('rows', () => {
  it.each([
    [{ name: '  Fachada  ' }, 'Fachada', '3.20 m'],
    [{ name: '   ', note: 'ver obra' }, '3.20 m', 'ver obra'],
    [{ name: null, note: null }, '3.20 m', '3.20 m'],
  ])('%o is listed as %j with tooltip %j', (fields, name, tooltip) => {
    expect(rowName(make(fields))).toBe(name);
    expect(rowTooltip(make(fields))).toBe(tooltip);
  });

  it.each([
    ['polyline', 'measure.modePolyline'],
    ['radius', 'measure.modeRadius'],
    ['text', 'measure.modeText'],
    ['stamp', 'measure.modeText'],
  ])('mode %s is named by %s', (mode, key) => {
    expect(modeNameKey(mode)).toBe(key);
  });

  it('shows the swatch in the drawn colour, the default red for none', () => {
    expect(swatchColor(make({ color: '#16A34A' }))).toBe('#16A34A');
    expect(swatchColor(make({ color: null }))).toBe('#dc2626');
  });
});

describe('property editor fields', () => {
  it.each([
    ['line', {}, ['stroke', 'weight', 'markup', 'applyScale']],
    ['polyline', {}, ['stroke', 'weight', 'markup', 'hideSegments', 'applyScale']],
    ['polyline', { closed: true, markup: true }, ['stroke', 'weight', 'markup', 'cloudBorder', 'applyScale']],
    ['polygon', {}, ['stroke', 'weight', 'markup', 'hideSegments', 'cloudBorder', 'applyScale']],
    ['arrow', {}, ['stroke', 'weight', 'arrowStart', 'arrowEnd']],
    ['radius', {}, ['stroke', 'weight', 'diameter', 'applyScale']],
    ['circle', {}, ['stroke', 'weight', 'cloudBorder', 'fill', 'applyScale']],
    ['ellipse', {}, ['stroke', 'weight', 'cloudBorder', 'fill']],
    ['cloud', {}, ['stroke', 'weight', 'fill']],
    ['angle', {}, ['stroke', 'weight']],
    ['text', {}, ['text']],
  ])('%s %o offers %o', (mode, fields, offered) => {
    expect([...propertyFields(make({ mode, ...fields }))].sort()).toEqual([...offered].sort());
  });
});

describe('batch editor', () => {
  it('shows the shared values, and the empty or first choice where they differ', () => {
    const same = batchValues([
      make({ color: '#16A34A', name: 'N', note: 'x', strokeStyle: 'dashed', strokeWidth: 3.5 }),
      make({ color: '#16a34a', name: 'N', note: 'x', strokeStyle: 'dashed', strokeWidth: 3.5, mode: 'text' }),
    ]);
    expect(same).toEqual({ color: '#16a34a', name: 'N', note: 'x', strokeStyle: 'dashed', strokeWidth: 3.5, offersStroke: true });

    const differing = batchValues([make({ color: '#16a34a', name: 'N', strokeStyle: 'dashed', strokeWidth: 1 }), make({ strokeStyle: 'solid' })]);
    expect(differing).toEqual({ color: '#dc2626', name: '', note: '', strokeStyle: 'solid', strokeWidth: 2, offersStroke: true });
  });

  it('takes absent style and weight as solid and medium, and offers no stroke to text notes only', () => {
    const notes = batchValues([make({ mode: 'text' }), make({ mode: 'text', strokeStyle: 'solid', strokeWidth: 2 })]);
    expect(notes).toMatchObject({ strokeStyle: 'solid', strokeWidth: 2, offersStroke: false });
  });

  it.each([
    ['one selected opens its row', 'x', 'b', 1, 'b'],
    ['several selected close every editor', 'x', null, 2, null],
    ['no selection keeps the open row', 'x', null, 0, 'x'],
  ])('%s', (_, open, selectedId, count, after) => {
    expect(openRowAfterSelection(open, selectedId, count)).toBe(after);
  });
});

describe('rows made as the list scrolls', () => {
  it.each([
    ['a short list: all of it', 100, -1, 12, 12],
    ['a long list: the first batch', 100, -1, 5000, 100],
    ['an open row further down: through it', 100, 2400, 5000, 2401],
    ['an open row inside the batch: the batch', 100, 40, 5000, 100],
  ])('%s', (_, limit, openIndex, total, made) => {
    expect(rowsToMake(limit, openIndex, total)).toBe(made);
  });

  it('makes the rows scrolled into and one batch more, and none while the rest is out of view', () => {
    expect(limitAfterScroll(100, 0)).toBeNull();
    expect(limitAfterScroll(100, -300)).toBeNull();
    expect(limitAfterScroll(100, 1)).toBe(100 + 1 + rowBatch);
    expect(limitAfterScroll(100, 10 * rowStandIn)).toBe(100 + 10 + rowBatch);
  });
});
