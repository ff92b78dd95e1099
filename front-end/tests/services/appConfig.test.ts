import { describe, expect, it } from 'vitest';
import { mergeSettings } from '../../src/services/appConfig';

const shell = { name: 'Zelbo Tavro 2D', version: '1.1.0' };
const now = new Date(2031, 5, 1);

describe('mergeSettings', () => {
  it('keeps the shell version whatever the file says', () => {
    const merged = mergeSettings({ app: { version: '9.9.9', name: 'Outro', vendor: 'QUELB' } }, shell, now);
    expect(merged.app).toEqual({ name: 'Zelbo Tavro 2D', version: '1.1.0', vendor: 'QUELB' });
  });

  it('merges the endpoints one level deeper and keeps the empty address and key', () => {
    const merged = mergeSettings({ api: { endpoints: { telemetry: '/t2' } } }, shell, now);
    expect(merged.api).toEqual({ baseUrl: '', apiKey: '', endpoints: { telemetry: '/t2' } });
  });

  it('shows the current year when the file has no credits year', () => {
    const merged = mergeSettings({ credits: { country: 'Portugal' } }, shell, now);
    expect(merged.credits).toEqual({ developer: '', company: '', companyFull: '', country: 'Portugal', year: '2031' });
  });

  it.each([
    ['an empty object', {}],
    ['a list', []],
    ['a text', 'x'],
    ['null', null],
  ])('uses the defaults for %s', (_name, file) => {
    const merged = mergeSettings(file, { name: '', version: '' }, now);
    expect(merged.links).toEqual({ website: '', contact: '' });
    expect(merged.api.endpoints.telemetry).toBe('/telemetry');
    expect(merged.app).toEqual({ name: '', version: '', vendor: '' });
  });
});
