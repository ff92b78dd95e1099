// What the sign dialog reads from certificates and how it picks the one it shows.
import type { CertificateInfo } from '../services/ipc/records';

/** The text after the first "CN=" up to the next comma; the whole name when it has none. */
export function signerNameOf(name: string): string {
  const at = name.indexOf('CN=');
  if (at < 0) return name;
  const rest = name.slice(at + 3);
  const comma = rest.indexOf(',');
  return comma < 0 ? rest : rest.slice(0, comma);
}

/** The value of an "O=" attribute at the start or after a comma, trimmed; "—" when there is none. */
export function organizationOf(name: string): string {
  const match = /(?:^|,)\s*O=([^,]*)/.exec(name);
  const value = match?.[1].trim();
  return value ? value : '—';
}

/** The first qualified certificate, else the first one; none for an empty list. */
export function preselectedCertificate(certificates: readonly CertificateInfo[]): CertificateInfo | null {
  return certificates.find((certificate) => certificate.is_qualified) ?? certificates[0] ?? null;
}

/** The state's authentication portal, where the card middleware and application ids come from. */
export const authenticationPortal = 'https://www.autenticacao.gov.pt';

/** Seconds before the code can be asked for again. */
export const resendSeconds = 30;

/** The shortest card PIN the dialog sends. */
export const minimumPinLength = 4;
