import { get } from 'svelte/store';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { UpdateEvent, UpdateOffer } from '../../src/services/ipc/shellServices';
import { simplifyReleaseNotes } from '../../src/shell/releaseNotes';
import {
  checkForUpdate,
  dismissUpdate,
  installUpdate,
  progressPercent,
  setUpdaterServices,
  updateState,
  type UpdaterServices,
} from '../../src/shell/updateState';
import { isNewerVersion } from '../../src/shell/versionOrder';

const offer: UpdateOffer = { rid: 7, version: '1.2.0', currentVersion: '1.1.0', date: null, body: '## Novidades\n- **Medir** ângulos' };

function updater(overrides: Partial<UpdaterServices> = {}) {
  const calls: string[] = [];
  const services: UpdaterServices = {
    check: async () => offer,
    downloadAndInstall: async () => {
      calls.push('install');
    },
    restart: async () => {
      calls.push('restart');
    },
    ...overrides,
  };
  setUpdaterServices(services);
  return calls;
}

afterEach(() => {
  setUpdaterServices(null);
  vi.restoreAllMocks();
});

describe('release notes', () => {
  it('turns a heading, a bold list item, a rule and a quoted link into three plain lines', () => {
    const notes = '## Versão 1.2\n- **Novo** modo de medição\n---\n> Veja [as notas](https://x.pt/n) completas\n\n';
    expect(simplifyReleaseNotes(notes)).toBe('Versão 1.2\n• Novo modo de medição\nVeja as notas completas');
  });

  it.each([
    [null, ''],
    ['', ''],
    ['* item com `código`', '• item com código'],
    ['######', ''],
    ['<b>negrito</b>', '<b>negrito</b>'],
  ])('simplifies %j to %j', (notes, shown) => {
    expect(simplifyReleaseNotes(notes)).toBe(shown);
  });
});

describe('versions', () => {
  it.each([
    ['1.2.0', '1.1.0', true],
    ['1.10.0', '1.9.9', true],
    ['1.1.0', '1.1.0', false],
    ['1.0.9', '1.1.0', false],
    ['1.1.0', '1.1.0-beta', true],
    ['2.0', 'x', false],
  ])('%s is newer than %s: %s', (a, b, newer) => {
    expect(isNewerVersion(a, b)).toBe(newer);
  });
});

describe('update check', () => {
  it('offers a newer version with its simplified notes', async () => {
    updater();
    await checkForUpdate();
    expect(get(updateState)).toEqual({ status: 'available', version: '1.2.0', notes: 'Novidades\n• Medir ângulos' });
  });

  it('offers no lower or equal version, and stays silent on a failure', async () => {
    updater({ check: async () => ({ ...offer, version: '1.0.0' }) });
    await checkForUpdate();
    expect(get(updateState).status).toBe('idle');
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    updater({ check: async () => Promise.reject(new Error('sem rede')) });
    await checkForUpdate();
    expect(get(updateState).status).toBe('idle');
    expect(warn).toHaveBeenCalledTimes(1);
  });

  it('hides the card with "later"', async () => {
    updater();
    await checkForUpdate();
    dismissUpdate();
    expect(get(updateState)).toEqual({ status: 'idle' });
  });
});

describe('install', () => {
  it('shows 25, 50 and 100 % for pieces of a 1000-byte download, then restarts', async () => {
    const seen: (number | undefined)[] = [];
    const calls = updater({
      downloadAndInstall: async (_o, onEvent: (e: UpdateEvent) => void) => {
        onEvent({ event: 'Started', data: { contentLength: 1000 } });
        for (const piece of [250, 250, 500]) {
          onEvent({ event: 'Progress', data: { chunkLength: piece } });
          seen.push(get(updateState).progress);
        }
        onEvent({ event: 'Finished' });
      },
    });
    await checkForUpdate();
    await installUpdate();
    expect(seen).toEqual([25, 50, 100]);
    expect(get(updateState)).toMatchObject({ status: 'ready', progress: 100, version: '1.2.0' });
    expect(calls).toEqual(['restart']);
  });

  it('has no progress figure (the 30 % bar) while the size is unknown, and clamps figures to 100', () => {
    expect(progressPercent(500, 0)).toBeUndefined();
    expect(progressPercent(1500, 1000)).toBe(100);
    expect(progressPercent(1, 3)).toBe(33);
  });

  it('shows the failure and offers the install again; no restart', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const calls = updater({ downloadAndInstall: async () => Promise.reject('assinatura inválida') });
    await checkForUpdate();
    await installUpdate();
    expect(get(updateState)).toEqual({ status: 'error', version: '1.2.0', notes: 'Novidades\n• Medir ângulos', error: 'assinatura inválida' });
    expect(calls).toEqual([]);
  });

  it('does nothing without an offer, and runs one install at a time', async () => {
    let finish: () => void = () => {};
    let installs = 0;
    updater({
      downloadAndInstall: () => {
        installs++;
        return new Promise<void>((done) => (finish = done));
      },
    });
    await installUpdate();
    expect(installs).toBe(0);
    await checkForUpdate();
    const first = installUpdate();
    await installUpdate();
    finish();
    await first;
    expect(installs).toBe(1);
  });
});
