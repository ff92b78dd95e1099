// The shell's platform services the page calls beyond the back-end commands: the updater, the process
// restart and the HTTP client for the maker's web service.
import { shellBridge } from './bridge';

/** An update the shell's updater found: its id for the install, the versions and the notes. */
export interface UpdateOffer {
  rid: number;
  version: string;
  currentVersion: string;
  date: string | null;
  body: string | null;
}

export type UpdateEvent =
  | { event: 'Started'; data?: { contentLength?: number | null } }
  | { event: 'Progress'; data?: { chunkLength?: number } }
  | { event: 'Finished' };

function isOffer(value: unknown): value is UpdateOffer {
  if (typeof value !== 'object' || value === null) return false;
  const offer = value as Record<string, unknown>;
  return typeof offer.rid === 'number' && typeof offer.version === 'string';
}

/** The newer version the update service offers; null when there is none. */
export async function checkUpdate(): Promise<UpdateOffer | null> {
  const answer = await shellBridge().invoke('updater|check', {});
  if (answer === null || answer === undefined) return null;
  if (!isOffer(answer)) throw new Error('resposta do atualizador ilegível');
  return {
    rid: answer.rid,
    version: answer.version,
    currentVersion: typeof answer.currentVersion === 'string' ? answer.currentVersion : '',
    date: typeof answer.date === 'string' ? answer.date : null,
    body: typeof answer.body === 'string' ? answer.body : null,
  };
}

/** Downloads, verifies and installs the offer; its progress events arrive through `onEvent`. */
export async function downloadAndInstall(offer: UpdateOffer, onEvent: (event: UpdateEvent) => void): Promise<void> {
  await shellBridge().invoke('updater|download_and_install', { rid: offer.rid }, {
    onEvent: (payload) => onEvent(payload as UpdateEvent),
  });
}

export async function restartApp(): Promise<void> {
  await shellBridge().invoke('process|restart', {});
}

export interface HttpAnswer {
  status: number;
}

function base64Utf8(text: string): string {
  const bytes = new TextEncoder().encode(text);
  let binary = '';
  for (const b of bytes) binary += String.fromCharCode(b);
  return btoa(binary);
}

/** POSTs a JSON text through the shell's HTTP client; the answer's body is not read. */
export async function postJson(url: string, headers: Record<string, string>, body: string): Promise<HttpAnswer> {
  const bridge = shellBridge();
  const rid = await bridge.invoke('http|fetch', { method: 'POST', url, headers, body: base64Utf8(body) });
  const answer = (await bridge.invoke('http|fetch_send', { rid })) as { status?: unknown; rid?: unknown };
  const status = typeof answer?.status === 'number' ? answer.status : 0;
  // The body stays in the shell until read or dropped.
  await bridge.invoke('http|fetch_cancel_body', { rid: answer?.rid ?? rid }).catch(() => undefined);
  return { status };
}
