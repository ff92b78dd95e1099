import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { apiConfig, appConfig } from '../../src/services/appConfig';
import {
  flushUsageEvents,
  installationId,
  messageSignature,
  osName,
  optInKey,
  queueKey,
  setReportingEnvironment,
  setUsageReporting,
  trackCrash,
  trackEvent,
  type ReportingEnvironment,
} from '../../src/shell/usageReporting';
import { MemoryStorage } from '../support/memoryStorage';

interface Post {
  url: string;
  headers: Record<string, string>;
  body: { machine_id: string; app_version: string; os_info: string; events: Record<string, unknown>[] };
}

let storage: MemoryStorage;
let posts: Post[];
let answer: () => Promise<{ status: number }>;
let ids: number;

function environment(): ReportingEnvironment {
  return {
    storage: () => storage,
    now: () => new Date('2025-03-01T09:30:00.000Z'),
    newId: () => `id-${++ids}`,
    post: async (url, headers, body) => {
      posts.push({ url, headers, body: JSON.parse(body) });
      return answer();
    },
    userAgent: () => 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15',
  };
}

const queued = () => JSON.parse(storage.getItem(queueKey) ?? '[]') as Record<string, unknown>[];
const settle = () => new Promise((done) => setTimeout(done, 0));

beforeEach(() => {
  storage = new MemoryStorage();
  posts = [];
  ids = 0;
  answer = async () => ({ status: 200 });
  setReportingEnvironment(environment());
  storage.setItem(optInKey, 'true');
  appConfig.set({ name: 'Tavro 2D', version: '1.1.0', vendor: '' });
  apiConfig.set({ baseUrl: 'https://api.test/api/tavro2d/v1', apiKey: 'test-key', endpoints: { telemetry: '/telemetry' } });
});

afterEach(() => setReportingEnvironment(null));

describe('usage reporting', () => {
  it('sends one app_open with the headers and body keys in order, then empties the queue', async () => {
    trackEvent('app_open');
    await settle();
    expect(posts).toHaveLength(1);
    const [post] = posts;
    expect(post.url).toBe('https://api.test/api/tavro2d/v1/telemetry');
    expect(post.headers).toEqual({
      'Content-Type': 'application/json',
      Accept: 'application/json',
      'X-API-Key': 'test-key',
      'User-Agent': 'Zelbo-Tavro2D/1.1.0 (Linux; Tavro 2D shell, WebKitGTK)',
    });
    expect(Object.keys(post.body)).toEqual(['machine_id', 'app_version', 'os_info', 'events']);
    expect(post.body).toMatchObject({ machine_id: 'id-2', app_version: '1.1.0', os_info: 'Linux' });
    expect(post.body.events).toEqual([{ type: 'app_open', occurred_at: '2025-03-01T09:30:00.000Z' }]);
    expect(queued()).toEqual([]);
    expect(installationId()).toBe('id-2');
  });

  it('keeps the 200 newest of 250 events queued offline, and sends them all at once', async () => {
    answer = async () => Promise.reject(new Error('offline'));
    for (let i = 0; i < 250; i++) trackEvent('app_open', `n${i}`);
    await settle();
    expect(queued()).toHaveLength(200);
    expect(queued()[0].name).toBe('n50');
    answer = async () => ({ status: 200 });
    posts = [];
    await flushUsageEvents();
    expect(posts).toHaveLength(1);
    expect(posts[0].body.events).toHaveLength(200);
    expect(posts[0].body.events.every((e) => !('local_id' in e))).toBe(true);
    expect(queued()).toEqual([]);
  });

  it('keeps an event queued while a send is on its way, even from another window', async () => {
    answer = async () => Promise.reject(new Error('offline'));
    trackEvent('app_open');
    await settle();
    let release: (a: { status: number }) => void = () => {};
    answer = () => new Promise((done) => (release = done));
    const first = flushUsageEvents();
    await settle();
    // Another window rewrites the stored queue with one more event while this send runs.
    storage.setItem(queueKey, JSON.stringify([...queued(), { type: 'crash', occurred_at: 'x', local_id: 'other-window' }]));
    release({ status: 200 });
    await first;
    expect(queued()).toEqual([{ type: 'crash', occurred_at: 'x', local_id: 'other-window' }]);
  });

  it('records and sends nothing while switched off, and sends the queue when switched on', async () => {
    answer = async () => ({ status: 500 });
    trackEvent('app_open');
    await settle();
    setUsageReporting(false);
    posts = [];
    trackCrash({ sig: 'x', app_version: '1.1.0' });
    await flushUsageEvents();
    expect(posts).toEqual([]);
    expect(queued()).toHaveLength(1);
    answer = async () => ({ status: 204 });
    setUsageReporting(true);
    await settle();
    expect(posts).toHaveLength(1);
    expect(queued()).toEqual([]);
  });

  it('records and sends nothing until the user has said yes', async () => {
    for (const answer of [null, '', 'yes', 'false']) {
      if (answer === null) storage.removeItem(optInKey);
      else storage.setItem(optInKey, answer);
      trackEvent('app_open');
      await settle();
      expect(posts, String(answer)).toEqual([]);
      expect(queued(), String(answer)).toEqual([]);
    }
  });

  it('makes no request at all without a web-service key', async () => {
    apiConfig.set({ baseUrl: 'https://api.test', apiKey: '', endpoints: { telemetry: '/telemetry' } });
    trackEvent('app_open');
    await settle();
    expect(posts).toEqual([]);
    expect(queued()).toHaveLength(1);
  });

  it('queues a crash with its signature and version', async () => {
    answer = async () => ({ status: 503 });
    trackCrash({ sig: messageSignature('abc'), app_version: '1.1.0' });
    await settle();
    expect(queued()[0]).toMatchObject({ type: 'crash', meta: { sig: 'b885c8b', app_version: '1.1.0' } });
  });

  it.each([
    ['abc', 'b885c8b'],
    ['', '1505'],
  ])('signs %j as %s', (text, sig) => expect(messageSignature(text)).toBe(sig));

  it.each([
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X)', 'macOS'],
    ['Mozilla/5.0 (Windows NT 10.0)', 'Windows'],
    ['Mozilla/5.0 (X11; Linux x86_64)', 'Linux'],
    ['curl', 'Unknown'],
  ])('names the system of %s', (ua, name) => expect(osName(ua)).toBe(name));

  it('does nothing without storage (no window)', async () => {
    setReportingEnvironment({ ...environment(), storage: () => null });
    trackEvent('app_open');
    await flushUsageEvents();
    expect(posts).toEqual([]);
    expect(installationId()).toBe('');
  });
});
