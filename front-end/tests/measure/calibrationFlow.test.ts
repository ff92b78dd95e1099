import { afterEach, describe, expect, it } from 'vitest';
import { get } from 'svelte/store';
import { sheetMeasureSettings } from '../../src/annotate/sheetMeasureSettings';
import { applyCalibration, openingFields, presetChosen, resetToAutomatic } from '../../src/measure/calibrationDialog';
import { calibration, getPageCalibration, resetCalibration, setDecimals, setDisplayUnit, setPageCalibration } from '../../src/measure/calibrationStore';
import { fullSizeMmPerUnit, shownDenominator } from '../../src/measure/scaleRules';
import { sheetScale, shownMmPerUnit, startAutomaticScaleRecording, startSheetScaleFetching } from '../../src/measure/sheetScale';
import { paperUnitChosen, scaleChosen, scaleOptions } from '../../src/measure/statusBarRules';
import type { CommandResult } from '../../src/services/ipc/commandResult';
import type { ScaleFactorInfo } from '../../src/services/ipc/records';
import { currentDocId, currentPage, documentLoaded, documentVersion } from '../../src/services/viewerStores';

const info = (p: number, unit = 'mm'): ScaleFactorInfo => ({
  xaml_to_mm: fullSizeMmPerUnit / (p > 10 ? 1 / p : p),
  paper_unit_label: unit,
  paper_scale: p,
  width_mm: 841,
  height_mm: 594,
});

/** A back-end whose answers the test hands out, one pending promise per request. */
function scriptedBackEnd() {
  const pending: { docId: string; page: number; answer: (r: CommandResult<ScaleFactorInfo>) => void }[] = [];
  const fetch = (docId: string, page: number) =>
    new Promise<CommandResult<ScaleFactorInfo>>((answer) => pending.push({ docId, page, answer }));
  const reply = async (i: number, data: ScaleFactorInfo | null) => {
    pending[i].answer(data ? { success: true, data, timestamp: new Date() } : { success: false, error: 'x', timestamp: new Date() });
    await Promise.resolve();
    await Promise.resolve();
  };
  return { fetch, pending, reply };
}

let stops: (() => void)[] = [];
afterEach(() => {
  stops.forEach((stop) => stop());
  stops = [];
  resetCalibration();
  sheetScale.set(null);
  documentLoaded.set(false);
  currentDocId.set('');
  currentPage.set(0);
});

/** Lets the store rules send the requests for the stores' latest change. */
const settle = () => new Promise((done) => setTimeout(done, 0));

async function openDocument(fetch: ReturnType<typeof scriptedBackEnd>['fetch']) {
  stops.push(startSheetScaleFetching(fetch), startAutomaticScaleRecording());
  currentDocId.set('d');
  documentLoaded.set(true);
  await settle();
}

describe('the sheet scale follows the shown sheet', () => {
  it('records each sheet at its own scale, never the previous sheet’s', async () => {
    const backEnd = scriptedBackEnd();
    await openDocument(backEnd.fetch);
    const first = backEnd.pending.length - 1;
    expect(get(shownMmPerUnit)).toBeNull();
    await backEnd.reply(first, info(0.02));
    expect(getPageCalibration(0)).toMatchObject({ scaleDenominator: 50, paperUnit: 'mm', automatic: true });
    expect(get(shownMmPerUnit)).toBeCloseTo(fullSizeMmPerUnit * 50, 12);

    currentPage.set(1);
    // The first sheet's answer is still held: page 1 gets no record and no factor from it.
    expect(getPageCalibration(1)).toBeUndefined();
    expect(get(shownMmPerUnit)).toBeNull();
    await settle();
    await backEnd.reply(backEnd.pending.length - 1, info(1, 'unknown'));
    expect(getPageCalibration(1)).toMatchObject({ scaleDenominator: 100, paperUnit: 'mm', automatic: true });
    expect(get(shownMmPerUnit)).toBeCloseTo(fullSizeMmPerUnit * 100, 12);
  });

  it('drops answers that arrive after the sheet changed again, and failures', async () => {
    const backEnd = scriptedBackEnd();
    await openDocument(backEnd.fetch);
    currentPage.set(1);
    await settle();
    currentPage.set(2);
    await settle();
    const [forPage0, forPage1, forPage2] = backEnd.pending.slice(-3);
    expect([forPage0.page, forPage1.page, forPage2.page]).toEqual([0, 1, 2]);
    await backEnd.reply(backEnd.pending.length - 1, null);
    await backEnd.reply(backEnd.pending.length - 2, info(0.01));
    expect(get(sheetScale)).toBeNull();
    expect(get(calibration).perPage.size).toBe(0);
    expect(get(shownMmPerUnit)).toBeNull();
  });

  it('forgets the held answer when the sheet order changes', async () => {
    const backEnd = scriptedBackEnd();
    await openDocument(backEnd.fetch);
    await backEnd.reply(backEnd.pending.length - 1, info(0.02));
    documentVersion.update((v) => v + 1);
    expect(get(sheetScale)).toBeNull();
  });

  it('gives annotations the same factor, unit and decimals, with no request of their own', async () => {
    const backEnd = scriptedBackEnd();
    await openDocument(backEnd.fetch);
    const seen: (number | null)[] = [];
    stops.push(sheetMeasureSettings.subscribe((s) => seen.push(s.mmPerUnit)));
    currentPage.set(1);
    await settle();
    expect(backEnd.pending.map((p) => p.page)).toEqual([0, 1]);
    await backEnd.reply(1, info(0.02));
    expect(get(sheetMeasureSettings).mmPerUnit).toBeCloseTo(fullSizeMmPerUnit * 50, 12);
    // The first sheet's late answer never reaches the second sheet's annotations.
    await backEnd.reply(0, info(0.01));
    expect(seen.some((mm) => mm !== null && Math.abs(mm - fullSizeMmPerUnit * 100) < 1e-9)).toBe(false);

    setPageCalibration(1, 20, 'mm');
    setDisplayUnit('cm');
    setDecimals(3);
    expect(get(sheetMeasureSettings)).toEqual({ mmPerUnit: fullSizeMmPerUnit * 20, unit: 'cm', decimals: 3 });
    expect(backEnd.pending).toHaveLength(2);
  });

  it('records again after "Repor automático" when the record’s unit differed', async () => {
    const backEnd = scriptedBackEnd();
    await openDocument(backEnd.fetch);
    await backEnd.reply(backEnd.pending.length - 1, info(0.01, 'mm'));
    setPageCalibration(0, 20, 'cm');
    resetToAutomatic(0);
    expect(getPageCalibration(0)).toMatchObject({ scaleDenominator: 100, paperUnit: 'mm', automatic: true });
  });
});

describe('calibration dialog', () => {
  it('opens on the sheet’s record, else 1:100 and the detected unit', () => {
    const state = get(calibration);
    expect(openingFields(undefined, 'unknown', state)).toEqual({ denominator: 100, paperUnit: 'mm', displayUnit: 'm', decimals: 2 });
    expect(openingFields(undefined, 'inch', state).paperUnit).toBe('inch');
    setPageCalibration(0, 20, 'cm');
    expect(openingFields(getPageCalibration(0), 'inch', state)).toMatchObject({ denominator: 20, paperUnit: 'cm' });
  });

  it.each([
    [50, 'cm'],
    [500, 'm'],
    [5, 'mm'],
  ])('preset 1:%i sets the display unit %s', (preset, unit) => {
    const fields = presetChosen(openingFields(undefined, 'mm', get(calibration)), preset);
    expect(fields).toMatchObject({ denominator: preset, displayUnit: unit });
  });

  it.each([[0], [-3], [null], [NaN]])('refuses %s and changes nothing', (denominator) => {
    const before = get(calibration);
    expect(applyCalibration(0, { denominator, paperUnit: 'mm', displayUnit: 'cm', decimals: 3 })).toBe(false);
    expect(get(calibration)).toBe(before);
  });

  it('applies 12.5, which the status bar then reads as 1:12.5 (Outra)', () => {
    expect(applyCalibration(4, { denominator: 12.5, paperUnit: 'cm', displayUnit: 'mm', decimals: 1 })).toBe(true);
    const state = get(calibration);
    expect(state).toMatchObject({ globalDisplayUnit: 'mm', globalDecimals: 1 });
    expect(getPageCalibration(4)).toMatchObject({ scaleDenominator: 12.5, paperUnit: 'cm', automatic: false });
    const shown = shownDenominator(getPageCalibration(4), info(0.01));
    const { options, selected } = scaleOptions(shown, 'Outra');
    expect(selected).toBe('custom');
    expect(options.at(-1)?.label).toBe('1:12.5 (Outra)');
  });
});

describe('status bar selectors', () => {
  it('names the last option "Outra..." when a preset is shown', () => {
    const { options, selected } = scaleOptions(50, 'Outra');
    expect(selected).toBe('50');
    expect(options.map((o) => o.label)).toEqual([
      '1:1', '1:5', '1:10', '1:20', '1:50', '1:100', '1:200', '1:500', '1:1000', '1:2000', 'Outra...',
    ]);
  });

  it('records a preset, opens the dialog for "custom" and ignores other values', () => {
    expect(scaleChosen(0, '200', undefined, 'inch')).toBe('set');
    expect(getPageCalibration(0)).toMatchObject({ scaleDenominator: 200, paperUnit: 'inch' });
    expect(scaleChosen(0, 'custom', undefined, 'mm')).toBe('custom');
    expect(scaleChosen(0, '-5', undefined, 'mm')).toBe('ignored');
    expect(scaleChosen(0, '2.5', undefined, 'mm')).toBe('ignored');
    expect(getPageCalibration(0)?.scaleDenominator).toBe(200);
  });

  it('changes the paper unit without changing how an automatic sheet measures', () => {
    sheetScale.set({ docId: 'd', page: 0, info: info(0.02) });
    currentDocId.set('d');
    setPageCalibration(0, 50, 'mm', 1, true);
    const before = get(shownMmPerUnit);
    paperUnitChosen(0, 50, 'inch', getPageCalibration(0));
    expect(getPageCalibration(0)).toMatchObject({ paperUnit: 'inch', automatic: true });
    expect(get(shownMmPerUnit)).toBe(before);
  });
});
