// A minisign signer for tests: signs update downloads as the maker's release process does.
import { createHash, generateKeyPairSync, randomBytes, sign, type KeyObject } from 'node:crypto';

export class MinisignSigner {
  private readonly privateKey: KeyObject;
  private readonly publicKey: Buffer;
  private readonly keyId = randomBytes(8);

  constructor() {
    const pair = generateKeyPairSync('ed25519');
    this.privateKey = pair.privateKey;
    this.publicKey = Buffer.from(pair.publicKey.export({ format: 'jwk' }).x!, 'base64url');
  }

  /** The public-key file in base64, the form the shell's update key setting holds. */
  publicKeyFile(): string {
    const key = Buffer.concat([Buffer.from('Ed'), this.keyId, this.publicKey]).toString('base64');
    return Buffer.from(`untrusted comment: minisign public key\n${key}\n`).toString('base64');
  }

  /** The signature file of the data (BLAKE2b-prehashed) in base64, as an update offer carries it. */
  sign(data: Buffer, trustedComment: string): string {
    const digest = createHash('blake2b512').update(data).digest();
    const signature = sign(null, digest, this.privateKey);
    const global = sign(null, Buffer.concat([signature, Buffer.from(trustedComment)]), this.privateKey);
    const line = Buffer.concat([Buffer.from('ED'), this.keyId, signature]).toString('base64');
    const file = `untrusted comment: signature from minisign secret key\n${line}\ntrusted comment: ${trustedComment}\n${global.toString('base64')}\n`;
    return Buffer.from(file).toString('base64');
  }
}
