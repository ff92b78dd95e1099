import { describe, expect, it } from 'vitest';
import { annotationToggleEnabled, isFindShortcut } from '../../src/panels/toolbarRules';
import { isKnownTool, menuItems, toggledMeasureMode, tools, type ToolState } from '../../src/panels/tools';

describe('tool table', () => {
  it('knows sixteen tools, measure-area among them without a menu', () => {
    expect(tools.map((tool) => tool.id)).toHaveLength(16);
    expect(isKnownTool('measure-area')).toBe(true);
    expect(isKnownTool('measure-volume')).toBe(false);
    expect(tools.filter((tool) => tool.group === null).map((tool) => tool.id)).toEqual(['select', 'measure-area']);
  });

  it.each([
    [
      'dimensions',
      [
        ['measure-distance', 'ruler', 'Linha'],
        ['measure-rect', 'measure-rect', 'Rectângulo'],
        ['measure-polyline', 'polyline', 'Polígono'],
        ['measure-angle', 'angle', 'Ângulo'],
        ['measure-radius', 'radius', 'Raio/diâmetro'],
        ['measure-arc', 'arc', 'Comprimento de arco'],
      ],
    ],
    [
      'areas',
      [
        ['measure-area-rect', 'measure-area-rect', 'Rectângulo'],
        ['measure-polygon', 'polygon', 'Polígono'],
        ['measure-circle', 'circle-area', 'Área circular'],
      ],
    ],
    [
      'notes',
      [
        ['annotate-arrow', 'arrow', 'Seta'],
        ['annotate-ellipse', 'ellipse', 'Elipse'],
        ['annotate-cloud-rect', 'cloud-rect', 'Nuvem'],
        ['annotate-cloud-poly', 'cloud', 'Livre'],
        ['annotate-text', 'type', 'Texto'],
      ],
    ],
  ] as const)('the %s menu offers its tools in order', (group, expected) => {
    expect(menuItems(group).map((item) => [item.id, item.icon, item.label])).toEqual(expected);
  });
});

describe('measure/annotate switch', () => {
  const state = (annotateModeActive: boolean, activeTool: string, annotationsVisible = false): ToolState => ({
    annotateModeActive,
    activeTool,
    annotationsVisible,
  });

  it.each([
    ['on from select chooses the distance tool', state(false, 'select'), state(true, 'measure-distance', true)],
    ['on keeps a tool chosen elsewhere', state(false, 'annotate-text'), state(true, 'annotate-text', true)],
    ['on replaces an unknown tool', state(false, 'lasso'), state(true, 'measure-distance', true)],
    ['off resets the tool and leaves visibility', state(true, 'measure-arc', true), state(false, 'select', true)],
  ])('%s', (_, before, after) => {
    expect(toggledMeasureMode(before)).toEqual(after);
  });

  it('turning off and on again chooses the distance tool again', () => {
    const off = toggledMeasureMode(state(true, 'measure-circle', true));
    expect(toggledMeasureMode(off).activeTool).toBe('measure-distance');
  });
});

describe('toolbar rules', () => {
  it.each([
    [false, 3, false],
    [true, 0, false],
    [true, 1, true],
  ])('annotations toggle with document %s and %i annotations: %s', (loaded, count, enabled) => {
    expect(annotationToggleEnabled(loaded, count)).toBe(enabled);
  });

  it.each([
    [{ key: 'f', ctrlKey: true, metaKey: false }, true],
    [{ key: 'F', ctrlKey: false, metaKey: true }, true],
    [{ key: 'f', ctrlKey: false, metaKey: false }, false],
    [{ key: 'g', ctrlKey: true, metaKey: false }, false],
  ])('find shortcut %o: %s', (event, expected) => {
    expect(isFindShortcut(event)).toBe(expected);
  });
});
