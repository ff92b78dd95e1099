// Light and dark theme: the chosen mode, its effect on the page and its memory across windows.
import { get, writable } from 'svelte/store';

export type ThemeMode = 'light' | 'dark' | 'system';

export const themeStorageKey = 'theme-mode';
const darkQuery = '(prefers-color-scheme: dark)';

/** What the theme needs of the page; the browser's by default, a fake in tests. */
export interface ThemeEnvironment {
  storage: Pick<Storage, 'getItem' | 'setItem'> | null;
  root: { classList: Pick<DOMTokenList, 'add' | 'remove'> } | null;
  prefersDark(): boolean;
  onPreferenceChange(listener: () => void): void;
}

function browserEnvironment(): ThemeEnvironment {
  const media = typeof window !== 'undefined' && window.matchMedia ? window.matchMedia(darkQuery) : null;
  return {
    storage: safeLocalStorage(),
    root: typeof document !== 'undefined' ? document.documentElement : null,
    prefersDark: () => media?.matches ?? false,
    onPreferenceChange: (listener) => media?.addEventListener('change', listener),
  };
}

function safeLocalStorage(): Storage | null {
  try {
    return typeof localStorage !== 'undefined' ? localStorage : null;
  } catch {
    return null;
  }
}

/** A theme's store and operations over one environment. */
export function createTheme(environment: () => ThemeEnvironment) {
  /** The stored mode text; any text is kept, an unknown one shows the light theme. */
  const themeMode = writable<string>('system');
  let wired = false;

  /** Shows the theme of `mode` and remembers the mode itself. */
  function applyTheme(mode: string): void {
    const e = environment();
    const effective = mode === 'system' ? (e.prefersDark() ? 'dark' : 'light') : mode;
    if (effective === 'dark') e.root?.classList.add('dark');
    else e.root?.classList.remove('dark');
    try {
      e.storage?.setItem(themeStorageKey, mode);
    } catch {
      // Storage full or refused: the theme still shows, it is only not remembered.
    }
  }

  /**
   * First read of the stored mode, then live wiring: later changes of `themeMode` and of the system's
   * preference are applied. Nothing is written before the stored value has been read.
   */
  function loadThemePreference(): void {
    const e = environment();
    const stored = readStoredMode(e);
    if (stored !== null) themeMode.set(stored);
    applyTheme(stored ?? 'system');
    if (wired) return;
    wired = true;
    let first = true;
    themeMode.subscribe((mode) => {
      if (first) {
        first = false;
        return;
      }
      applyTheme(mode);
    });
    e.onPreferenceChange(() => {
      if (get(themeMode) === 'system') applyTheme('system');
    });
  }

  return { themeMode, applyTheme, loadThemePreference };
}

function readStoredMode(e: ThemeEnvironment): string | null {
  try {
    return e.storage?.getItem(themeStorageKey) ?? null;
  } catch {
    return null;
  }
}

let pageEnvironment: ThemeEnvironment | null = null;
const pageTheme = createTheme(() => (pageEnvironment ??= browserEnvironment()));

export const themeMode = pageTheme.themeMode;
export const applyTheme = pageTheme.applyTheme;
export const loadThemePreference = pageTheme.loadThemePreference;
