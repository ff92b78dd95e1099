import { describe, expect, it } from 'vitest';
import { timeSinceOpened } from '../../src/shell/relativeTime';

const now = new Date(2025, 2, 20, 12, 0, 0);
const ago = (ms: number) => new Date(now.getTime() - ms).toISOString();
const minute = 60_000;
const hour = 60 * minute;

describe('timeSinceOpened', () => {
  it.each([
    ['30 seconds', ago(30_000), 'Agora'],
    ['a time in the future', ago(-5 * minute), 'Agora'],
    ['5 minutes', ago(5 * minute), '5 min atrás'],
    ['59 minutes', ago(59 * minute), '59 min atrás'],
    ['3 hours', ago(3 * hour), '3h atrás'],
    ['30 hours', ago(30 * hour), 'Ontem'],
    ['3 days', ago(72 * hour), '3 dias atrás'],
    ['10 days', ago(240 * hour), '10/03/2025'],
    ['an unreadable time', 'ontem à tarde', ''],
  ])('%s ago reads %j', (_name, openedAt, text) => {
    expect(timeSinceOpened(openedAt, now)).toBe(text);
  });
});
