// The loopback test host: the real front-end build and the real back-end on 127.0.0.1.
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync } from 'node:fs';
import { resolve } from 'node:path';
import { createInterface } from 'node:readline';

const repo = resolve(import.meta.dirname, '../../../..');

/** The build tree the tests run against: TAVRO_BUILD_DIR, else build/. */
export const buildDir = resolve(repo, process.env.TAVRO_BUILD_DIR ?? 'build');
export const hostBinary = resolve(buildDir, 'app/tavro-loopback-host');
export const chromiumBinary = process.env.TAVRO_CHROMIUM ?? '/usr/bin/chromium';

/** True when Chromium is there and the build tree holds the host. */
export function loopbackHostBuilt(): boolean {
  return existsSync(chromiumBinary) && existsSync(hostBinary);
}

/** A slow start (a cold sanitizer build) still comes up well within this. */
const startTimeoutMs = 30_000;

export class LoopbackHost {
  private constructor(
    private readonly process: ChildProcess,
    readonly url: string,
    private readonly controlToken: string,
    private firstLaunch: string | null,
  ) {}

  /**
   * args: the host's options (see its main), such as the network of HTTPS stand-ins; env adds to the
   * test's own environment (settings such as the signing peers).
   */
  static async start(args: string[] = [], env: Record<string, string> = {}): Promise<LoopbackHost> {
    const child = spawn(hostBinary, args, { stdio: ['pipe', 'pipe', 'inherit'], env: { ...process.env, ...env } });
    const first = await new Promise<string>((done, fail) => {
      const timer = setTimeout(() => fail(new Error('loopback host did not start')), startTimeoutMs);
      const lines = createInterface({ input: child.stdout! });
      lines.once('line', (line) => {
        clearTimeout(timer);
        done(line);
      });
      child.once('exit', (code) => fail(new Error(`loopback host ended with ${code}`)));
    });
    const { url, launch, control } = JSON.parse(first) as { url: string; launch: string; control: string };
    return new LoopbackHost(child, url.replace(/\/$/, ''), control, launch);
  }

  get origin(): string {
    return new URL(this.url).origin;
  }

  /**
   * A one-time address that loads the application's page with the IPC bridge: the host gives the
   * bridge only to pages loaded from one, and each serves one load.
   */
  async launchUrl(): Promise<string> {
    const first = this.firstLaunch;
    this.firstLaunch = null;
    if (first !== null) return first;
    return ((await this.control('launch', {})) as { url: string }).url;
  }

  /** Sends a command of the host's control interface with its JSON body; answers the JSON reply. */
  async control(command: string, body: unknown): Promise<unknown> {
    const response = await fetch(`${this.url}/__control/${command}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Tavro-Control': this.controlToken },
      body: JSON.stringify(body),
    });
    if (!response.ok) throw new Error(`control ${command}: ${response.status} ${await response.text()}`);
    const text = await response.text();
    return text ? JSON.parse(text) : null;
  }

  /** The answers the next file dialogs give, in order; none left means the user cancels. */
  scriptDialogs(...answers: (string | null)[]): Promise<unknown> {
    return this.control('dialog', { answers });
  }

  /** Sends a shell event (such as a file drop) to every window. */
  emit(event: string, payload: unknown): Promise<unknown> {
    return this.control('emit', { event, payload });
  }

  log(): Promise<Record<string, unknown[]>> {
    return this.control('log', {}) as Promise<Record<string, unknown[]>>;
  }

  async stop(): Promise<void> {
    if (this.process.exitCode !== null) return;
    const ended = new Promise((done) => this.process.once('exit', done));
    this.process.stdin?.end();
    this.process.kill('SIGTERM');
    await ended;
  }
}
