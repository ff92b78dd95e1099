/**
 * The Tavro IPC bridge, run by the shell in every page before the page's own scripts.
 *
 *   window.__TAVRO_IPC__.invoke(cmd, args = {}, options = {}) -> Promise
 *     Calls a back-end command ("open_file", "get_page_geometry_bin", ...) or a platform operation
 *     named "service|operation" ("dialog|open", "app|version", "updater|check", ...).
 *     Resolves with the decoded JSON answer, or with an ArrayBuffer for byte answers
 *     (get_page_geometry_bin, get_font, http|fetch_read_body). Rejects with the error text (a string).
 *     options.onEvent(message) receives the messages of the call's channel, e.g. the progress of
 *     "updater|download_and_install": {event: "Started", data: {contentLength}},
 *     {event: "Progress", data: {chunkLength}}, {event: "Finished"}.
 *   window.__TAVRO_IPC__.listen(event, handler) -> Promise<unlisten function>
 *     handler({event, payload}). The shell sends "drag-enter", "drag-over" and "drag-leave"
 *     (payload {paths, position: {x, y}}) and "drag-drop" (payload {paths: [absolute paths], position}).
 *   window.__TAVRO_IPC__.emit(event, payload) -> Promise     sends an event to every window.
 *   window.__TAVRO_IPC__.httpFetch(url, {method, headers, body}) -> Promise<{status, url, headers, body}>
 *     The shell's HTTP client (HTTPS to the web-service host only); body: text or ArrayBuffer in,
 *     ArrayBuffer out; headers: a record in, a list of [name, value] pairs out.
 *   window.__TAVRO_IPC__.os                                   the operating system ("linux").
 */
(() => {
  if (window.__TAVRO_IPC__) return;
  const os = __TAVRO_OS__;
  const key = __TAVRO_KEY__;
  const windowToken = __TAVRO_WINDOW_TOKEN__;
  const pollEvents = __TAVRO_POLL_EVENTS__;
  const listeners = new Map();
  const channels = new Map();
  let nextChannel = 1;

  function headers() {
    const out = { 'Content-Type': 'application/json', 'X-Tavro-Key': key };
    if (windowToken) out['X-Tavro-Window'] = windowToken;
    return out;
  }

  // A bytes answer of known length is copied chunk by chunk, as it arrives, into one buffer of that
  // length: after its last byte only the last chunk is left to copy, never the whole answer.
  async function readBytes(response) {
    const length = Number(response.headers.get('Content-Length'));
    if (!response.body || !Number.isSafeInteger(length) || length <= 0) return response.arrayBuffer();
    const bytes = new Uint8Array(length);
    const reader = response.body.getReader();
    let filled = 0;
    for (let chunk = await reader.read(); !chunk.done; chunk = await reader.read()) {
      bytes.set(chunk.value, filled);
      filled += chunk.value.length;
    }
    return filled === length ? bytes.buffer : bytes.buffer.slice(0, filled);
  }

  async function post(path, body) {
    const response = await fetch(path, { method: 'POST', headers: headers(), body, cache: 'no-store' });
    const type = response.headers.get('Content-Type') || '';
    if (!response.ok) throw await response.text();
    if (type.startsWith('application/octet-stream')) return readBytes(response);
    const text = await response.text();
    return text.length ? JSON.parse(text) : null;
  }

  function deliver(event, payload) {
    if (event.startsWith('__channel:')) {
      const handler = channels.get(event.slice('__channel:'.length));
      if (handler) handler(payload);
      return;
    }
    for (const handler of listeners.get(event) || []) {
      try {
        handler({ event, payload });
      } catch (error) {
        console.error('[tavro-ipc] listener failed:', error);
      }
    }
  }

  async function invoke(cmd, args = {}, options = {}) {
    let channel = null;
    if (typeof options.onEvent === 'function') {
      channel = String(nextChannel++);
      channels.set(channel, options.onEvent);
      args = { ...args, __channel: channel };
    }
    try {
      return await post('/__ipc/' + encodeURIComponent(cmd), JSON.stringify(args ?? {}));
    } finally {
      if (channel) channels.delete(channel);
    }
  }

  async function listen(event, handler) {
    await invoke('event|listen', { event });
    if (!listeners.has(event)) listeners.set(event, new Set());
    listeners.get(event).add(handler);
    return () => {
      const set = listeners.get(event);
      if (set) set.delete(handler);
    };
  }

  function toBase64(body) {
    const bytes = typeof body === 'string' ? new TextEncoder().encode(body) : new Uint8Array(body);
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }

  async function httpFetch(url, init = {}) {
    const rid = await invoke('http|fetch', {
      method: init.method || 'GET',
      url: String(url),
      headers: init.headers || {},
      body: init.body == null ? null : toBase64(init.body),
    });
    const answer = await invoke('http|fetch_send', { rid });
    const body = await invoke('http|fetch_read_body', { rid: answer.rid });
    return { status: answer.status, url: answer.url, headers: answer.headers, body };
  }

  async function pollLoop() {
    for (;;) {
      try {
        const events = await post('/__ipc/__events', '{}');
        for (const { event, payload } of events) deliver(event, payload);
      } catch (error) {
        await new Promise((resolve) => setTimeout(resolve, 1000));
      }
    }
  }

  const api = Object.freeze({
    os,
    invoke,
    listen,
    emit: (event, payload) => invoke('event|emit', { event, payload }),
    httpFetch,
    __deliver: deliver,
  });
  Object.defineProperty(window, '__TAVRO_IPC__', { value: api, writable: false, configurable: false });
  if (pollEvents) pollLoop();
})();
