// The signing peers of the sign dialog's tests: a SoftHSM2 card and the mobile-key service on 127.0.0.1.
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { buildDir } from './loopbackHost';
import { storedZip } from './storedZip';

const binary = resolve(buildDir, 'bin/tavro-sign-stand-ins');

/** True when the stand-ins are built and SoftHSM2 is installed. */
export function signStandInsBuilt(): boolean {
  return existsSync(binary) && existsSync('/usr/lib/softhsm/libsofthsm2.so');
}

interface Peers {
  softhsmConf: string;
  module: string;
  tokenLabel: string;
  pin: string;
  otp: string;
  cmdEndpoint: string;
  cmdCaFile: string;
  trustAnchors: string;
}

export class SignStandIns {
  private constructor(
    private readonly process: ChildProcess,
    private readonly folder: string,
    readonly peers: Peers,
  ) {}

  static async start(): Promise<SignStandIns> {
    const folder = mkdtempSync(join(tmpdir(), 'tavro-e2e-signing-'));
    const child = spawn(binary, [folder], { stdio: ['pipe', 'pipe', 'inherit'] });
    const line = await new Promise<string>((done, fail) => {
      createInterface({ input: child.stdout! }).once('line', done);
      child.once('exit', (code) => fail(new Error(`sign stand-ins ended with ${code}`)));
    });
    return new SignStandIns(child, folder, JSON.parse(line) as Peers);
  }

  /** The host's settings that point it at these peers and trust their CA. */
  get hostEnv(): Record<string, string> {
    return {
      SOFTHSM2_CONF: this.peers.softhsmConf,
      TAVRO_PKCS11_MODULE: this.peers.module,
      TAVRO_PKCS11_TOKEN_LABEL: this.peers.tokenLabel,
      TAVRO_CMD_PRODUCTION_ENDPOINT: this.peers.cmdEndpoint,
      TAVRO_CMD_PREPRODUCTION_ENDPOINT: this.peers.cmdEndpoint,
      TAVRO_CMD_CA_FILE: this.peers.cmdCaFile,
      TAVRO_TRUST_ANCHORS: this.peers.trustAnchors,
    };
  }

  async stop(): Promise<void> {
    if (this.process.exitCode === null) {
      const ended = new Promise((done) => this.process.once('exit', done));
      this.process.stdin?.end();
      await ended;
    }
    rmSync(this.folder, { recursive: true, force: true });
  }
}

/** The package with a line feed added after its pages (still well formed), rewritten as a stored zip. */
export function tampered(path: string, out: string): string {
  const names = execFileSync('unzip', ['-Z1', path], { encoding: 'utf8' }).split('\n').filter((n) => n && !n.endsWith('/'));
  const entries = names.map((name) => {
    const data = new Uint8Array(execFileSync('unzip', ['-p', path, name.replace(/\[/g, '[[]')], { maxBuffer: 1 << 28 }));
    return { name, data: name.endsWith('.fpage') ? new Uint8Array([...data, 0x0a]) : data };
  });
  writeFileSync(out, storedZip(entries));
  return out;
}
