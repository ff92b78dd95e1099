// The splash screen's timing: shown at least a moment, never longer than a bound, then faded out.

/** The splash stays at least this long so it does not flash. */
export const splashMinimumMs = 1200;
/** The splash goes by this time even when the start hangs. */
export const splashMaximumMs = 2600;
/** Time between the start of the fade and the element's removal (the fade itself takes 0.35 s). */
export const splashRemoveDelayMs = 420;

export interface SplashClock {
  /** Milliseconds since the page started loading. */
  now(): number;
  later(ms: number, run: () => void): void;
}

export interface SplashElement {
  classList: Pick<DOMTokenList, 'add'>;
  remove(): void;
}

/** Answers the hide request; safe to call more than once. */
export function createSplash(clock: SplashClock, find: () => SplashElement | null): () => void {
  let done = false;
  const hide = () => {
    if (done) return;
    done = true;
    const element = find();
    if (!element) return;
    element.classList.add('zelbo-hide');
    clock.later(splashRemoveDelayMs, () => element.remove());
  };
  const request = () => {
    const elapsed = clock.now();
    if (elapsed >= splashMinimumMs) hide();
    else clock.later(splashMinimumMs - elapsed, hide);
  };
  clock.later(Math.max(0, splashMaximumMs - clock.now()), request);
  return request;
}

declare global {
  interface Window {
    __hideSplash?: () => void;
  }
}

/** Installs `window.__hideSplash` for the page's splash element. */
export function installSplash(): void {
  window.__hideSplash = createSplash(
    { now: () => performance.now(), later: (ms, run) => void setTimeout(run, ms) },
    () => document.getElementById('zelbo-splash'),
  );
}
