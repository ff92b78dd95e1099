// HTTPS stand-ins of the maker's services: one server on 127.0.0.1 whose certificate, issued by a test
// CA made here with openssl, names the real hosts. The loopback host sends those hosts' requests to it.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer, type Server } from 'node:https';
import type { IncomingMessage, ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export interface StandInRequest {
  method: string;
  host: string;
  path: string;
  headers: IncomingMessage['headers'];
  body: string;
}

export type StandInHandler = (request: StandInRequest, response: ServerResponse) => void;

function openssl(folder: string, ...args: string[]): void {
  execFileSync('openssl', args, { cwd: folder, stdio: ['ignore', 'ignore', 'pipe'] });
}

/** A test CA and a server certificate for the hosts, in a fresh folder. */
function makeCertificates(hosts: string[]): { folder: string; caFile: string; key: Buffer; cert: Buffer } {
  const folder = mkdtempSync(join(tmpdir(), 'tavro-stand-in-'));
  const ec = ['-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes'];
  openssl(folder, 'req', '-x509', ...ec, '-keyout', 'ca.key', '-out', 'ca.pem', '-days', '2', '-subj', '/CN=Tavro test CA',
    '-addext', 'basicConstraints=critical,CA:TRUE', '-addext', 'keyUsage=critical,keyCertSign');
  openssl(folder, 'req', '-new', ...ec, '-keyout', 'server.key', '-out', 'server.csr', '-subj', '/CN=stand-in');
  writeFileSync(join(folder, 'server.ext'),
    `subjectAltName=${hosts.map((h) => `DNS:${h}`).join(',')}\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n`);
  openssl(folder, 'x509', '-req', '-in', 'server.csr', '-CA', 'ca.pem', '-CAkey', 'ca.key', '-CAcreateserial',
    '-out', 'server.pem', '-days', '2', '-extfile', 'server.ext');
  return { folder, caFile: join(folder, 'ca.pem'), key: readFileSync(join(folder, 'server.key')), cert: readFileSync(join(folder, 'server.pem')) };
}

export class HttpsStandIn {
  /** Every request the stand-in received, in order. */
  readonly requests: StandInRequest[] = [];

  private constructor(
    private readonly server: Server,
    private readonly folder: string,
    private readonly caFile: string,
    private readonly hosts: string[],
  ) {}

  static async start(hosts: string[], handle: StandInHandler): Promise<HttpsStandIn> {
    const { folder, caFile, key, cert } = makeCertificates(hosts);
    let standIn: HttpsStandIn | undefined;
    const server = createServer({ key, cert }, (message, response) => {
      const chunks: Buffer[] = [];
      message.on('data', (chunk: Buffer) => chunks.push(chunk));
      message.on('end', () => {
        const request: StandInRequest = {
          method: message.method ?? '',
          host: (message.headers.host ?? '').replace(/:\d+$/, ''),
          path: message.url ?? '',
          headers: message.headers,
          body: Buffer.concat(chunks).toString(),
        };
        standIn!.requests.push(request);
        handle(request, response);
      });
    });
    await new Promise<void>((done) => server.listen(0, '127.0.0.1', done));
    standIn = new HttpsStandIn(server, folder, caFile, hosts);
    return standIn;
  }

  /** The loopback host's options that send the hosts' requests here and trust the test CA. */
  hostArgs(): string[] {
    const port = (this.server.address() as AddressInfo).port;
    return ['--ca-file', this.caFile, ...this.hosts.flatMap((host) => ['--connect-to', `${host}:443:127.0.0.1:${port}`])];
  }

  async close(): Promise<void> {
    this.server.closeAllConnections();
    await new Promise<void>((done) => this.server.close(() => done()));
    rmSync(this.folder, { recursive: true, force: true });
  }
}
