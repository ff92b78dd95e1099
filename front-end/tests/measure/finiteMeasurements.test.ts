import { describe, expect, it } from 'vitest';
import { get } from 'svelte/store';
import { sendableAnnotations } from '../../src/measure/finiteMeasurements';
import { notifications } from '../../src/services/notifications';

describe('records handed to save and export', () => {
  it('leaves out non-finite measurements, which JSON would turn into null, with a notice', () => {
    const list = [1, NaN, 0, Infinity, -Infinity, 2.5].map((measurement, i) => ({ id: `a${i}`, measurement }));
    const sent = sendableAnnotations(list);
    expect(sent.map((r) => r.id)).toEqual(['a0', 'a2', 'a5']);
    expect(JSON.stringify(sent)).not.toContain('null');
    expect(get(notifications).at(-1)).toMatchObject({ type: 'warning', message: 'Valor inválido (3)' });
  });

  it('sends a clean list unchanged and quietly', () => {
    const before = get(notifications).length;
    expect(sendableAnnotations([{ measurement: 0 }])).toEqual([{ measurement: 0 }]);
    expect(get(notifications)).toHaveLength(before);
  });
});
