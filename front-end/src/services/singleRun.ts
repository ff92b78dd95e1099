// Actions that must not run twice at once: a call made while an earlier one runs is ignored.
import { writable, type Readable } from 'svelte/store';

export interface SingleRun<A extends unknown[]> {
  /** Runs the action unless a run is going on; resolves when this call's run (or nothing) is over. */
  run: (...args: A) => Promise<void>;
  /** True while a run is going on. */
  busy: Readable<boolean>;
}

export function singleRun<A extends unknown[]>(action: (...args: A) => Promise<void>): SingleRun<A> {
  const busy = writable(false);
  let running = false;
  async function run(...args: A): Promise<void> {
    if (running) return;
    running = true;
    busy.set(true);
    try {
      await action(...args);
    } finally {
      running = false;
      busy.set(false);
    }
  }
  return { run, busy: { subscribe: busy.subscribe } };
}
