// Which verification report belongs to which signature, and what each signature's card shows.
import { translate } from '../services/i18n';
import type { SignatureInfo, VerificationReport } from '../services/ipc/records';
import { groupedSerial, longDate, shortAlgorithm, shortDate } from './signatureFormat';

/** One signature part as the panel shows it: what the reader listed of it, and its verification. */
export interface SignaturePart {
  signature: SignatureInfo | null;
  report: VerificationReport | null;
}

/**
 * Each listed signature with the report of the same signature part (by part name, never by the
 * signature's Id or position), then the reports of parts the reader did not list.
 */
export function matchReports(
  signatures: readonly SignatureInfo[],
  reports: ReadonlyMap<string, VerificationReport>,
): SignaturePart[] {
  const listed = new Set<string>();
  const parts: SignaturePart[] = signatures.map((signature) => {
    const name = signature.part_name ?? '';
    listed.add(name);
    return { signature, report: (name && reports.get(name)) || null };
  });
  for (const [name, report] of reports) if (!listed.has(name)) parts.push({ signature: null, report });
  return parts;
}

/** The verdict of a whole document: the worst of its signatures', or a check that did not run. */
export type Verdict = 'none' | 'valid' | 'invalid' | 'indeterminate' | 'failed';

/**
 * Invalid when any signature is; then a failed check (an error verifying, or a signature left without
 * a report); then Indeterminate; Valid only when every signature verified.
 */
export function worstVerdict(parts: readonly SignaturePart[], failure: string | null): Verdict {
  if (parts.length === 0 && failure === null) return 'none';
  if (parts.some((part) => part.report?.valid === false)) return 'invalid';
  if (failure !== null || parts.some((part) => part.report === null)) return 'failed';
  if (parts.some((part) => part.report?.valid !== true)) return 'indeterminate';
  return 'valid';
}

export interface VerdictLook {
  tone: 'valid' | 'invalid' | 'unverified';
  icon: string;
  textKey: string;
}

/** Colour, icon and words of a document's verdict; none for a document without signatures. */
export function verdictLook(verdict: Verdict): VerdictLook | null {
  switch (verdict) {
    case 'valid':
      return { tone: 'valid', icon: 'shield-check', textKey: 'sign.verdictValid' };
    case 'invalid':
      return { tone: 'invalid', icon: 'shield-x', textKey: 'sign.verdictInvalid' };
    case 'indeterminate':
      return { tone: 'unverified', icon: 'alert-triangle', textKey: 'sign.verdictIndeterminate' };
    case 'failed':
      return { tone: 'unverified', icon: 'alert-triangle', textKey: 'sign.verdictFailed' };
    default:
      return null;
  }
}

export type BadgeTone = 'valid' | 'invalid' | 'unverified' | 'unchecked';

export interface Badge {
  tone: BadgeTone;
  icon: string;
  textKey: string;
  tooltip: string | null;
}

export function badgeFor(report: VerificationReport | null, failure: string | null = null): Badge {
  if (report === null && failure !== null) return { tone: 'unverified', icon: 'alert-triangle', textKey: 'sign.checkFailed', tooltip: failure };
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

/**
 * What one card shows. A report is the one source of what it says about the signer, time and
 * certificate: those come from what verified. Only a signature without a report shows what the reader
 * listed, under its grey or amber badge.
 */
export function signatureCard(part: SignaturePart, failure: string | null = null): SignatureCard {
  const { report } = part;
  const listed = report ? null : part.signature;
  const organization = report ? text(report.signer_organization) : text(listed?.organization);
  const when = report ? text(report.signing_time) : text(listed?.timestamp);
  const validFrom = report ? text(report.cert_valid_from) : text(listed?.cert_valid_from);
  const validUntil = report ? text(report.cert_valid_until) : text(listed?.cert_valid_until);
  const algorithm = report ? text(report.algorithm) : text(listed?.algorithm);
  const issuerName = text(report?.issuer_common_name);
  const issuerOrganization = text(report?.issuer_organization);
  return {
    badge: badgeFor(report, failure),
    signer: (report ? text(report.signer_name) : text(listed?.signer_name)) ?? '—',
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
