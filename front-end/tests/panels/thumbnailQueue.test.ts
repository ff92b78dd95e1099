import { describe, expect, it } from 'vitest';
import { maxThumbnailRequests, ThumbnailQueue } from '../../src/panels/thumbnailQueue';
import type { CommandResult } from '../../src/services/ipc/commandResult';

/** A back-end whose get_page_svg answers wait until the test lets them go. */
function pendingBackEnd() {
  const waiting: { docId: string; position: number; answer: (r: CommandResult<string>) => void }[] = [];
  const revoked: string[] = [];
  const queue = new ThumbnailQueue({
    fetchSvg: (docId, position) => new Promise((answer) => waiting.push({ docId, position, answer })),
    makeUrl: (svg) => `blob:${svg}`,
    revokeUrl: (url) => revoked.push(url),
    changed: () => {},
  });
  const answer = async (i: number, ok = true) => {
    const [call] = waiting.splice(i, 1);
    call.answer(ok ? { success: true, data: `${call.docId}/${call.position}`, timestamp: new Date() } : { success: false, error: 'x', timestamp: new Date() });
    await Promise.resolve();
    await Promise.resolve();
  };
  return { queue, waiting, revoked, answer };
}

const asked = (waiting: { position: number }[]) => waiting.map((w) => w.position);

describe('thumbnail queue', () => {
  it('keeps at most four requests in flight and fetches the tiles on screen only', async () => {
    const { queue, waiting, answer } = pendingBackEnd();
    queue.setVisible([7, 6, 9, 2, 3, 12]);
    queue.reset('doc-1', 10);
    queue.setActive(true);
    expect(maxThumbnailRequests).toBe(4);
    expect(asked(waiting)).toEqual([2, 3, 6, 7]);
    await answer(0);
    expect(asked(waiting)).toEqual([3, 6, 7, 9]);
    expect(queue.state(2)).toEqual({ kind: 'ready', url: 'blob:doc-1/2' });
    for (let i = 0; i < 4; i++) await answer(0);
    expect(waiting).toEqual([]);
    expect(queue.state(0)).toBeUndefined();
    queue.setVisible([0]);
    expect(asked(waiting)).toEqual([0]);
  });

  it('fetches nothing while the list view is shown', () => {
    const { queue, waiting } = pendingBackEnd();
    queue.reset('doc-1', 3);
    expect(waiting).toEqual([]);
  });

  it('drops answers for an earlier document, releases the old images and does not wait for its requests', async () => {
    const { queue, waiting, revoked, answer } = pendingBackEnd();
    queue.setVisible([0, 1, 2, 3, 4]);
    queue.reset('doc-1', 5);
    queue.setActive(true);
    await answer(0);
    queue.reset('doc-2', 5);
    // The four old requests still running leave the new document its four.
    expect(waiting.map((w) => `${w.docId}/${w.position}`)).toEqual(['doc-1/1', 'doc-1/2', 'doc-1/3', 'doc-1/4', 'doc-2/0', 'doc-2/1', 'doc-2/2', 'doc-2/3']);
    expect(revoked).toEqual(['blob:doc-1/0']);
    await answer(0);
    expect(queue.state(1)).toEqual({ kind: 'loading' });
    expect(waiting).toHaveLength(7);
    for (let i = 0; i < 3; i++) await answer(0);
    await answer(0);
    expect(queue.state(0)).toEqual({ kind: 'ready', url: 'blob:doc-2/0' });
    expect(asked(waiting)).toEqual([1, 2, 3, 4]);
  });

  it('does not retry a failed tile until the grid is shown again', async () => {
    const { queue, waiting, answer } = pendingBackEnd();
    queue.setVisible([0]);
    queue.reset('doc-1', 1);
    queue.setActive(true);
    await answer(0, false);
    expect(queue.state(0)).toEqual({ kind: 'failed' });
    expect(waiting).toEqual([]);
    queue.setActive(false);
    queue.setActive(true);
    expect(asked(waiting)).toEqual([0]);
  });
});
