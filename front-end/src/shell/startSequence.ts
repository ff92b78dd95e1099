// What every window does once its layout is first shown.
import { loadThemePreference } from '../services/theme';
import { loadAppConfig } from '../services/appConfig';
import { registerFileDrop } from './fileDrop';
import { checkForUpdate } from './updateState';
import { startUsageReporting } from './usageReporting';
import type { Unlisten } from '../services/ipc/bridge';

/** Runs the start steps; answers the removal of what they registered. */
export async function runStartSequence(): Promise<Unlisten> {
  let stopped = false;
  let removeDrop: Unlisten | null = null;
  try {
    loadThemePreference();
    await loadAppConfig();
  } finally {
    window.__hideSplash?.();
  }
  registerFileDrop()
    .then((remove) => {
      if (stopped) remove();
      else removeDrop = remove;
    })
    .catch((error) => console.error('Não foi possível registar a largada de ficheiros:', error));
  void checkForUpdate();
  const stopReporting = startUsageReporting();
  return () => {
    stopped = true;
    removeDrop?.();
    stopReporting();
  };
}
