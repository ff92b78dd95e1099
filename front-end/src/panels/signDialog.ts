// What the sign dialog reads from certificates and how it picks the one it shows.
import type { CertificateInfo } from '../services/ipc/records';

/** The signer's organization as the back-end read it from the certificate's name; "—" when it has none. */
export function signerOrganizationOf(certificate: CertificateInfo): string {
  return certificate.signer_organization?.trim() || '—';
}

/**
 * Why the certificate may not sign at the moment given, as a text key: expired, or not valid yet.
 * Null when it may (or when its dates cannot be read, which the back-end then judges).
 */
export function certificateRefusalKey(certificate: CertificateInfo, now: Date): string | null {
  const from = Date.parse(certificate.valid_from);
  const until = Date.parse(certificate.valid_until);
  if (!Number.isNaN(until) && now.getTime() > until) return 'sign.certificateExpired';
  if (!Number.isNaN(from) && now.getTime() < from) return 'sign.certificateNotYetValid';
  return null;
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
