// Fresh copies of a window's modules for the panel tests, talking to a fake back-end.
import { vi } from 'vitest';
import type { FakeBridge } from '../support/fakeBridge';

export async function freshWindow(bridge: FakeBridge) {
  vi.resetModules();
  const { setShellBridge } = await import('../../src/services/ipc/bridge');
  setShellBridge(bridge);
  return {
    stores: await import('../../src/services/viewerStores'),
    notes: await import('../../src/services/notifications'),
    marks: await import('../../src/annotate/annotationStore'),
    calibration: await import('../../src/measure/calibrationStore'),
    edits: await import('../../src/panels/sheetEdits'),
    layerToggles: await import('../../src/panels/layerToggles'),
    storeRules: await import('../../src/services/storeRules'),
    sheetScale: await import('../../src/measure/sheetScale'),
  };
}

export type PanelWindow = Awaited<ReturnType<typeof freshWindow>>;
