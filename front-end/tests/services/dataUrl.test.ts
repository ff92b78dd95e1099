import { describe, expect, it } from 'vitest';
import { dataUrlBytes } from '../../src/services/dataUrl';

describe('data URL bytes', () => {
  it('reads base64 data URLs and refuses anything else', () => {
    expect(dataUrlBytes('data:image/png;base64,AAH/')).toEqual({ mime: 'image/png', data: new Uint8Array([0, 1, 255]) });
    expect(dataUrlBytes('data:image/jpeg;name=x;base64,')).toEqual({ mime: 'image/jpeg', data: new Uint8Array([]) });
    for (const url of ['data:image/png,%00%01', 'data:image/png;base64,***', 'https://example.org/a.png', 'blob:x']) {
      expect(dataUrlBytes(url), url).toBeNull();
    }
  });
});
