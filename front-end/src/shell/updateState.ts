// The update flow of a window: the automatic check, the offer card's state, the install with its
// progress and the restart.
import { writable } from 'svelte/store';
import { errorText } from '../services/ipc/commandResult';
import { checkUpdate, downloadAndInstall, restartApp, type UpdateEvent, type UpdateOffer } from '../services/ipc/shellServices';
import { simplifyReleaseNotes } from './releaseNotes';
import { isNewerVersion } from './versionOrder';

export type UpdateStatus = 'idle' | 'available' | 'downloading' | 'ready' | 'error';

export interface UpdateState {
  status: UpdateStatus;
  version?: string;
  notes?: string;
  /** Percent 0..100; absent while the download's size is unknown. */
  progress?: number;
  error?: string;
}

export const updateState = writable<UpdateState>({ status: 'idle' });

/** The shell's operations the flow uses; tests give stand-ins. */
export interface UpdaterServices {
  check(): Promise<UpdateOffer | null>;
  downloadAndInstall(offer: UpdateOffer, onEvent: (event: UpdateEvent) => void): Promise<void>;
  restart(): Promise<void>;
}

const shellUpdater: UpdaterServices = { check: checkUpdate, downloadAndInstall, restart: restartApp };

let services: UpdaterServices = shellUpdater;
let pending: UpdateOffer | null = null;
let installing = false;

/** Replaces the shell's updater (tests); null goes back to it. */
export function setUpdaterServices(replacement: UpdaterServices | null): void {
  services = replacement ?? shellUpdater;
  pending = null;
  installing = false;
  updateState.set({ status: 'idle' });
}

export async function checkForUpdate(): Promise<void> {
  try {
    const offer = await services.check();
    // Never offer the running version or an older one, whatever the service says.
    if (offer === null || (offer.currentVersion !== '' && !isNewerVersion(offer.version, offer.currentVersion))) return;
    pending = offer;
    updateState.set({ status: 'available', version: offer.version, notes: simplifyReleaseNotes(offer.body) });
  } catch (error) {
    console.warn('[Updater] verificação falhou:', error);
  }
}

/** The download's progress in whole percent, 0..100; absent when the size is unknown. */
export function progressPercent(received: number, total: number): number | undefined {
  if (!(total > 0)) return undefined;
  return Math.min(100, Math.max(0, Math.round((received / total) * 100)));
}

export async function installUpdate(): Promise<void> {
  const offer = pending;
  if (offer === null || installing) return;
  installing = true;
  let total = 0;
  let received = 0;
  updateState.update((s) => ({ status: 'downloading', version: s.version, notes: s.notes, progress: 0 }));
  const onEvent = (event: UpdateEvent) => {
    if (event.event === 'Started') {
      const length = event.data?.contentLength;
      total = typeof length === 'number' && length > 0 ? length : 0;
    } else if (event.event === 'Progress') {
      const piece = event.data?.chunkLength;
      received += typeof piece === 'number' && piece > 0 ? piece : 0;
      const progress = progressPercent(received, total);
      updateState.update((s) => ({ status: s.status, version: s.version, notes: s.notes, progress }));
    } else if (event.event === 'Finished') {
      updateState.update((s) => ({ status: 'ready', version: s.version, notes: s.notes, progress: 100 }));
    }
  };
  try {
    // The shell verifies the download's signature and installs only a verified, newer file.
    await services.downloadAndInstall(offer, onEvent);
    await services.restart();
  } catch (error) {
    console.error('[Updater] downloadAndInstall falhou:', error);
    updateState.update((s) => ({ status: 'error', version: s.version, notes: s.notes, error: errorText(error) }));
  } finally {
    installing = false;
  }
}

export function dismissUpdate(): void {
  updateState.set({ status: 'idle' });
}
