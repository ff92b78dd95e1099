// The page's way to the back-end: the desktop shell's bridge, or a stand-in set by tests.

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  multiple?: boolean;
  filters?: DialogFilter[];
}

export interface SaveDialogOptions {
  filters?: DialogFilter[];
  defaultPath?: string;
}

export type Unlisten = () => void;

export interface InvokeOptions {
  /** Receives the messages the command sends while it runs (such as a download's progress). */
  onEvent?: (payload: unknown) => void;
}

export interface ShellBridge {
  /** Runs a named command; resolves with its answer, rejects with the back-end's error text. */
  invoke(command: string, args: Record<string, unknown>, options?: InvokeOptions): Promise<unknown>;
  openDialog(options: Readonly<OpenDialogOptions>): Promise<string | string[] | null>;
  saveDialog(options: Readonly<SaveDialogOptions>): Promise<string | null>;
  /** Registers a listener for a window event of the shell. */
  listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten>;
}

export const bridgeMissingText = 'A ligação ao back-end não está disponível';

let override: ShellBridge | null = null;

/** Replaces the bridge (tests); null goes back to the shell's. */
export function setShellBridge(bridge: ShellBridge | null): void {
  override = bridge;
}

const missingBridge: ShellBridge = {
  invoke: () => Promise.reject(new Error(bridgeMissingText)),
  openDialog: () => Promise.reject(new Error(bridgeMissingText)),
  saveDialog: () => Promise.reject(new Error(bridgeMissingText)),
  listen: () => Promise.resolve(() => {}),
};

export function shellBridge(): ShellBridge {
  return override ?? pageBridge() ?? missingBridge;
}

/** What the desktop shell injects into every page before the page's own scripts. */
interface InjectedIpc {
  invoke(command: string, args?: Record<string, unknown>, options?: InvokeOptions): Promise<unknown>;
  listen(event: string, handler: (message: { event: string; payload: unknown }) => void): Promise<Unlisten>;
}

declare global {
  interface Window {
    __TAVRO_IPC__?: InjectedIpc;
  }
}

function pageBridge(): ShellBridge | null {
  const ipc = typeof window !== 'undefined' ? window.__TAVRO_IPC__ : undefined;
  if (!ipc) return null;
  return {
    invoke: (command, args, options) => ipc.invoke(command, args, options),
    openDialog: (options) => ipc.invoke('dialog|open', { options }) as Promise<string | string[] | null>,
    saveDialog: (options) => ipc.invoke('dialog|save', { options }) as Promise<string | null>,
    listen: (event, handler) => ipc.listen(event, (message) => handler(message.payload)),
  };
}
