// Usage reporting: "app_open" at every window start and "crash" for every error that escapes the
// page's scripts, queued in local storage (so nothing is lost offline) and sent in one POST.
import { get } from 'svelte/store';
import { apiConfig, appConfig } from '../services/appConfig';
import { postJson, type HttpAnswer } from '../services/ipc/shellServices';

export const optInKey = 'tavro2d_telemetry_opt_in';
export const queueKey = 'tavro2d_telemetry_queue';
export const machineIdKey = 'tavro2d_machine_id';
/** An offline machine keeps at most this many events, the newest. */
export const MAX_QUEUED_EVENTS = 200;

export interface UsageEvent {
  type: 'app_open' | 'crash';
  name?: string;
  occurred_at: string;
  meta?: { sig: string; app_version: string };
}

/** A queued event with the local id that removes it once sent; the id never leaves the page. */
interface QueuedEvent extends UsageEvent {
  local_id: string;
}

/** What the reporting needs of its surroundings; tests give stand-ins. */
export interface ReportingEnvironment {
  storage(): Storage | null;
  now(): Date;
  newId(): string;
  post(url: string, headers: Record<string, string>, body: string): Promise<HttpAnswer>;
  userAgent(): string;
}

function windowStorage(): Storage | null {
  try {
    return typeof localStorage !== 'undefined' ? localStorage : null;
  } catch {
    return null;
  }
}

const browserEnvironment: ReportingEnvironment = {
  storage: windowStorage,
  now: () => new Date(),
  newId: () => crypto.randomUUID(),
  post: postJson,
  userAgent: () => (typeof navigator !== 'undefined' ? navigator.userAgent : ''),
};

let env: ReportingEnvironment = browserEnvironment;
let sending = false;

/** Replaces the surroundings (tests); null goes back to the window's. */
export function setReportingEnvironment(replacement: ReportingEnvironment | null): void {
  env = replacement ?? browserEnvironment;
  sending = false;
}

function inWindow(): boolean {
  return env.storage() !== null;
}

/** On only once the user has said yes: no recorded answer, or any other, is off. */
export function isUsageReportingOn(): boolean {
  const storage = env.storage();
  if (storage === null) return false;
  try {
    return storage.getItem(optInKey) === 'true';
  } catch {
    return false;
  }
}

function readQueue(): QueuedEvent[] {
  try {
    const value: unknown = JSON.parse(env.storage()?.getItem(queueKey) ?? '[]');
    if (!Array.isArray(value)) return [];
    return value.filter((e): e is QueuedEvent => typeof e === 'object' && e !== null && typeof e.type === 'string');
  } catch {
    return [];
  }
}

function writeQueue(queue: QueuedEvent[]): void {
  try {
    env.storage()?.setItem(queueKey, JSON.stringify(queue));
  } catch {
    // Full or refused storage: the queue stays as it was.
  }
}

export function installationId(): string {
  const storage = env.storage();
  if (storage === null) return '';
  try {
    const stored = storage.getItem(machineIdKey);
    if (stored) return stored;
    const id = env.newId();
    storage.setItem(machineIdKey, id);
    return id;
  } catch {
    return '';
  }
}

/** djb2 over the UTF-16 code units, as unsigned lower-case hexadecimal. */
export function messageSignature(text: string): string {
  let h = 5381;
  for (let i = 0; i < text.length; i++) h = (Math.imul(h, 33) + text.charCodeAt(i)) >>> 0;
  return h.toString(16);
}

export function osName(userAgent: string = env.userAgent()): string {
  if (userAgent.includes('Mac')) return 'macOS';
  if (userAgent.includes('Windows')) return 'Windows';
  if (userAgent.includes('Linux')) return 'Linux';
  return 'Unknown';
}

export function trackEvent(type: UsageEvent['type'], name?: string, meta?: UsageEvent['meta']): void {
  if (!inWindow() || !isUsageReportingOn()) return;
  const event: QueuedEvent = { type, ...(name !== undefined ? { name } : {}), occurred_at: env.now().toISOString(), ...(meta ? { meta } : {}), local_id: env.newId() };
  const queue = [...readQueue(), event];
  writeQueue(queue.slice(Math.max(0, queue.length - MAX_QUEUED_EVENTS)));
  void flushUsageEvents();
}

export function trackCrash(meta: { sig: string; app_version: string }): void {
  trackEvent('crash', undefined, meta);
}

function userAgentHeader(version: string): string {
  return `Zelbo-Tavro2D/${version || '0.0.0'} (${osName()}; Tavro 2D shell, WebKitGTK)`;
}

function withoutLocalId(event: QueuedEvent): UsageEvent {
  const { local_id: _, ...sent } = event;
  return sent;
}

export async function flushUsageEvents(): Promise<void> {
  if (!inWindow() || !isUsageReportingOn() || sending) return;
  const queue = readQueue();
  if (queue.length === 0) return;
  const api = get(apiConfig);
  const app = get(appConfig);
  if (api.apiKey === '' || api.baseUrl === '') return;
  sending = true;
  try {
    const body = JSON.stringify({
      machine_id: installationId(),
      app_version: app.version,
      os_info: osName(),
      events: queue.map(withoutLocalId),
    });
    const answer = await env.post(
      `${api.baseUrl}${api.endpoints.telemetry}`,
      { 'Content-Type': 'application/json', Accept: 'application/json', 'X-API-Key': api.apiKey, 'User-Agent': userAgentHeader(app.version) },
      body,
    );
    if (answer.status >= 200 && answer.status < 300) {
      // Only the events sent go: others, queued meanwhile by this or another window, stay.
      const sent = new Set(queue.map((e) => e.local_id));
      writeQueue(readQueue().filter((e) => !sent.has(e.local_id)));
    }
  } catch {
    // Offline or refused: the queue waits for the next send.
  } finally {
    sending = false;
  }
}

export function setUsageReporting(on: boolean): void {
  try {
    env.storage()?.setItem(optInKey, on ? 'true' : 'false');
  } catch {
    return;
  }
  if (on) void flushUsageEvents();
}

/** Listens for escaped errors and reports the window's start; answers the removal of the listeners. */
export function startUsageReporting(): () => void {
  if (typeof window === 'undefined') return () => {};
  const onError = (event: ErrorEvent) => {
    trackCrash({ sig: messageSignature(event.message || 'error'), app_version: get(appConfig).version });
  };
  const onRejection = (event: PromiseRejectionEvent) => {
    const reason = event.reason === undefined || event.reason === null ? 'rejection' : String(event.reason);
    trackCrash({ sig: messageSignature(reason), app_version: get(appConfig).version });
  };
  window.addEventListener('error', onError);
  window.addEventListener('unhandledrejection', onRejection);
  trackEvent('app_open');
  return () => {
    window.removeEventListener('error', onError);
    window.removeEventListener('unhandledrejection', onRejection);
  };
}
