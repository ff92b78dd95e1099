import { describe, expect, it } from 'vitest';
import { createSplash } from '../../src/shell/splash';

/** A clock whose timers run when the test moves time on. */
function fakeClock() {
  let time = 0;
  const timers: { at: number; run: () => void }[] = [];
  return {
    now: () => time,
    later: (ms: number, run: () => void) => void timers.push({ at: time + ms, run }),
    advanceTo(target: number) {
      for (;;) {
        timers.sort((a, b) => a.at - b.at);
        const next = timers[0];
        if (!next || next.at > target) break;
        timers.shift();
        time = next.at;
        next.run();
      }
      time = target;
    },
  };
}

function fakeSplash() {
  const events: string[] = [];
  return { events, element: { classList: { add: (c: string) => void events.push(c) }, remove: () => void events.push('removed') } };
}

describe('splash', () => {
  it('stays until 1.2 s when the start takes 300 ms, then fades and is removed 420 ms later', () => {
    const clock = fakeClock();
    const splash = fakeSplash();
    const hide = createSplash(clock, () => splash.element);
    clock.advanceTo(300);
    hide();
    clock.advanceTo(1199);
    expect(splash.events).toEqual([]);
    clock.advanceTo(1200);
    expect(splash.events).toEqual(['zelbo-hide']);
    clock.advanceTo(1620);
    expect(splash.events).toEqual(['zelbo-hide', 'removed']);
  });

  it('goes at 2.6 s when the start hangs, and a later request changes nothing', () => {
    const clock = fakeClock();
    const splash = fakeSplash();
    const hide = createSplash(clock, () => splash.element);
    clock.advanceTo(2599);
    expect(splash.events).toEqual([]);
    clock.advanceTo(2600);
    expect(splash.events).toEqual(['zelbo-hide']);
    hide();
    clock.advanceTo(5000);
    expect(splash.events).toEqual(['zelbo-hide', 'removed']);
  });

  it('hides at once when asked after 1.2 s, and copes with a missing element', () => {
    const clock = fakeClock();
    const splash = fakeSplash();
    clock.advanceTo(1500);
    createSplash(clock, () => splash.element)();
    expect(splash.events).toEqual(['zelbo-hide']);
    expect(() => createSplash(clock, () => null)()).not.toThrow();
  });
});
