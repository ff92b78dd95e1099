// Which verification report belongs to which signature, and what each signature's card shows.
import { translate } from '../services/i18n';
import type { SignatureInfo, VerificationReport } from '../services/ipc/records';
import { groupedSerial, longDate, shortAlgorithm, shortDate } from './signatureFormat';

/**
 * The report of each signature, in signature order: the one stored under "sig-" and the number of
 * the signature, else the report at the same position; a report serves one signature at most.
 */
export function matchReports(
  signatures: readonly SignatureInfo[],
  reports: ReadonlyMap<string, VerificationReport>,
): (VerificationReport | null)[] {
  const ordered = [...reports.values()];
  const used = new Set<VerificationReport>();
  const matched: (VerificationReport | null)[] = signatures.map((_, i) => {
    const byKey = reports.get(`sig-${i + 1}`) ?? null;
    if (byKey) used.add(byKey);
    return byKey;
  });
  return matched.map((report, i) => {
    if (report) return report;
    const byPosition = ordered[i];
    if (!byPosition || used.has(byPosition)) return null;
    used.add(byPosition);
    return byPosition;
  });
}

export type BadgeTone = 'valid' | 'invalid' | 'unverified' | 'unchecked';

export interface Badge {
  tone: BadgeTone;
  icon: string;
  textKey: string;
  tooltip: string | null;
}

export function badgeFor(report: VerificationReport | null): Badge {
  if (report === null) return { tone: 'unchecked', icon: 'minus-circle', textKey: 'sign.notChecked', tooltip: null };
  if (report.valid === true) return { tone: 'valid', icon: 'shield-check', textKey: 'sign.valid', tooltip: report.reason };
  if (report.valid === false) return { tone: 'invalid', icon: 'shield-x', textKey: 'sign.invalid', tooltip: report.reason };
  return { tone: 'unverified', icon: 'alert-triangle', textKey: 'sign.unverified', tooltip: report.reason };
}

/** A check's mark: true, false, or not made. */
export type CheckMark = 'pass' | 'fail' | 'unknown';

function mark(value: boolean | null | undefined): CheckMark {
  if (value === true) return 'pass';
  return value === false ? 'fail' : 'unknown';
}

export interface CertificateRow {
  labelKey: string;
  value: string;
}

export interface SignatureCard {
  badge: Badge;
  signer: string;
  organization: string | null;
  date: string | null;
  verification: { checks: { mark: CheckMark; labelKey: string }[]; failureReason: string | null } | null;
  issuer: { name: string | null; organization: string | null } | null;
  validity: { from: string; until: string } | null;
  certificate: CertificateRow[] | null;
  algorithm: { name: string; legacy: boolean } | null;
}

/** A present text: not missing and not empty. */
function text(value: string | null | undefined): string | null {
  return typeof value === 'string' && value !== '' ? value : null;
}

function certificateRows(report: VerificationReport): CertificateRow[] | null {
  const has = report.cert_version != null || text(report.cert_serial_hex) || text(report.cert_signature_algorithm) || text(report.public_key_algorithm);
  if (!has) return null;
  const rows: CertificateRow[] = [];
  if (report.cert_version != null) rows.push({ labelKey: 'sign.certVersion', value: `V${report.cert_version}` });
  if (text(report.cert_serial_hex)) rows.push({ labelKey: 'sign.certSerial', value: groupedSerial(report.cert_serial_hex) });
  const signatureAlgorithm = text(report.cert_signature_algorithm);
  if (signatureAlgorithm) rows.push({ labelKey: 'sign.certSignatureAlgorithm', value: signatureAlgorithm });
  const hashAlgorithm = text(report.cert_hash_algorithm);
  if (hashAlgorithm) rows.push({ labelKey: 'sign.certHashAlgorithm', value: hashAlgorithm });
  if (text(report.public_key_algorithm)) {
    const bits = report.public_key_bits != null ? ` (${report.public_key_bits} ${translate('sign.bits')})` : '';
    rows.push({ labelKey: 'sign.publicKey', value: report.public_key_algorithm + bits });
  }
  return rows;
}

/** What one card shows: the signature's own fields first, the report's where the signature has none. */
export function signatureCard(signature: SignatureInfo, report: VerificationReport | null): SignatureCard {
  const organization = text(signature.organization) ?? text(report?.signer_organization);
  const when = text(signature.timestamp) ?? text(report?.signing_time);
  const validFrom = text(signature.cert_valid_from) ?? text(report?.cert_valid_from);
  const validUntil = text(signature.cert_valid_until) ?? text(report?.cert_valid_until);
  const algorithm = text(signature.algorithm) ?? text(report?.algorithm);
  const issuerName = text(report?.issuer_common_name);
  const issuerOrganization = text(report?.issuer_organization);
  return {
    badge: badgeFor(report),
    signer: text(signature.signer_name) ?? text(report?.signer_name) ?? '—',
    organization,
    date: when === null ? null : shortDate(when),
    verification: report && {
      checks: [
        { mark: mark(report.signed_info_ok), labelKey: 'sign.signedInfoOk' },
        { mark: mark(report.object_digest_ok), labelKey: 'sign.objectDigestOk' },
        { mark: mark(report.cert_valid_at_signing), labelKey: 'sign.certValidAtSigning' },
      ],
      failureReason: report.valid !== true && text(report.reason) ? report.reason : null,
    },
    issuer:
      issuerName || issuerOrganization
        ? { name: issuerName, organization: issuerOrganization !== issuerName ? issuerOrganization : null }
        : null,
    validity: validFrom || validUntil ? { from: longDate(validFrom), until: longDate(validUntil) } : null,
    certificate: report ? certificateRows(report) : null,
    algorithm: algorithm ? { name: shortAlgorithm(algorithm), legacy: report?.legacy_algorithm === true } : null,
  };
}
