import { describe, expect, it } from 'vitest';
import { createTheme, themeStorageKey, type ThemeEnvironment } from '../../src/services/theme';
import { MemoryStorage } from '../support/memoryStorage';

function fakeEnvironment(stored: string | null, prefersDark = false) {
  const storage = new MemoryStorage();
  if (stored !== null) storage.setItem(themeStorageKey, stored);
  const writes: string[] = [];
  const classes = new Set<string>();
  let changeListener: (() => void) | null = null;
  const state = { prefersDark };
  const env: ThemeEnvironment = {
    storage: {
      getItem: (key) => storage.getItem(key),
      setItem: (key, value) => {
        writes.push(value);
        storage.setItem(key, value);
      },
    },
    root: { classList: { add: (c: string) => void classes.add(c), remove: (c: string) => void classes.delete(c) } },
    prefersDark: () => state.prefersDark,
    onPreferenceChange: (listener) => (changeListener = listener),
  };
  const systemTurns = (dark: boolean) => {
    state.prefersDark = dark;
    changeListener?.();
  };
  return { env, writes, classes, storage, systemTurns };
}

describe('theme', () => {
  it('shows a stored dark choice from the first read without writing the default first', () => {
    const fake = fakeEnvironment('dark');
    const theme = createTheme(() => fake.env);
    theme.loadThemePreference();
    expect(fake.classes.has('dark')).toBe(true);
    expect(fake.writes).toEqual(['dark']);
  });

  it('applies the system preference when nothing is stored', () => {
    const fake = fakeEnvironment(null, true);
    createTheme(() => fake.env).loadThemePreference();
    expect(fake.classes.has('dark')).toBe(true);
    expect(fake.storage.getItem(themeStorageKey)).toBe('system');
  });

  it('shows an unknown stored mode as light and keeps it stored', () => {
    const fake = fakeEnvironment('sepia', true);
    createTheme(() => fake.env).loadThemePreference();
    expect(fake.classes.has('dark')).toBe(false);
    expect(fake.storage.getItem(themeStorageKey)).toBe('sepia');
  });

  it('applies and stores every later choice', () => {
    const fake = fakeEnvironment('light');
    const theme = createTheme(() => fake.env);
    theme.loadThemePreference();
    theme.themeMode.set('dark');
    expect(fake.classes.has('dark')).toBe(true);
    theme.themeMode.set('system');
    expect(fake.classes.has('dark')).toBe(false);
    expect(fake.writes).toEqual(['light', 'dark', 'system']);
  });

  it('follows the system live only while the mode is system', () => {
    const fake = fakeEnvironment('system');
    const theme = createTheme(() => fake.env);
    theme.loadThemePreference();
    fake.systemTurns(true);
    expect(fake.classes.has('dark')).toBe(true);
    theme.themeMode.set('light');
    fake.systemTurns(false);
    fake.systemTurns(true);
    expect(fake.classes.has('dark')).toBe(false);
  });
});
