import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { get } from 'svelte/store';
import { createNotificationCenter } from '../../src/services/notifications';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('notifications', () => {
  it('stacks in order with counted ids and each default one goes 4 s after it came', () => {
    const center = createNotificationCenter();
    const first = center.toast.success('Um');
    vi.advanceTimersByTime(1000);
    center.toast.error('Dois', 'detalhe');
    center.notify('info', 'Três');
    expect(first).toBe('notification-0');
    expect(get(center.notifications).map((n) => [n.id, n.type, n.title])).toEqual([
      ['notification-0', 'success', 'Um'],
      ['notification-1', 'error', 'Dois'],
      ['notification-2', 'info', 'Três'],
    ]);
    vi.advanceTimersByTime(3000);
    expect(get(center.notifications).map((n) => n.title)).toEqual(['Dois', 'Três']);
    vi.advanceTimersByTime(1000);
    expect(get(center.notifications)).toEqual([]);
  });

  it.each([0, -5])('keeps one made with duration %i until it is dismissed', (duration) => {
    const center = createNotificationCenter();
    const id = center.toast.warning('Fica', undefined, duration);
    vi.advanceTimersByTime(60_000);
    expect(get(center.notifications)).toHaveLength(1);
    center.dismissNotification(id);
    expect(get(center.notifications)).toEqual([]);
  });

  it('dismissing before the timer is harmless and leaves the others', () => {
    const center = createNotificationCenter();
    const a = center.notify('info', 'A', '', 1000);
    center.notify('info', 'B', '', 5000);
    center.dismissNotification(a);
    center.dismissNotification('notification-99');
    vi.advanceTimersByTime(1000);
    expect(get(center.notifications).map((n) => n.title)).toEqual(['B']);
  });
});
