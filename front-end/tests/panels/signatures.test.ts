import { describe, expect, it } from 'vitest';
import { propertyRows } from '../../src/panels/documentProperties';
import { groupedSerial, longDate, shortAlgorithm, shortDate } from '../../src/panels/signatureFormat';
import { badgeFor, matchReports, signatureCard, verdictLook, worstVerdict } from '../../src/panels/signatureReports';
import type { DocumentInfo, SignatureInfo, VerificationReport } from '../../src/services/ipc/records';

describe('signature formatters', () => {
  it.each([
    [shortDate, '2024-03-05T10:00:00', '05/03/2024'],
    [shortDate, '2024-03-05', '05/03/2024'],
    [shortDate, '', '—'],
    [shortDate, null, '—'],
    [shortDate, 'ontem à tarde', 'ontem à tarde'],
    [shortDate, '12', '12'],
    [longDate, '2024-03-05T10:00:00', '5 de março de 2024'],
    [longDate, 'sem data', 'sem data'],
    [longDate, undefined, '—'],
    [shortAlgorithm, 'http://www.w3.org/2001/04/xmldsig-more#rsa-sha256', 'RSA-SHA256'],
    [shortAlgorithm, 'http://www.w3.org/2000/09/xmldsig#rsa-sha1', 'RSA-SHA1'],
    [shortAlgorithm, 'urn:oid/ecdsa-sha384', 'ECDSA-SHA384'],
    [shortAlgorithm, 'sha256RSA', 'SHA256RSA'],
    [shortAlgorithm, '', '—'],
    [groupedSerial, '123', '01 23'],
    [groupedSerial, '0a1B2c', '0a 1B 2c'],
    [groupedSerial, '', '—'],
  ] as const)('%o of %j is %j', (format, value, shown) => {
    expect(format(value)).toBe(shown);
  });
});

const report = (part_name: string, valid: boolean | null, extra: Partial<VerificationReport> = {}) =>
  ({ signature_id: 'idSignature', part_name, valid, reason: valid ? 'Válida' : 'Assinatura SHA-1', ...extra }) as VerificationReport;
const signature = (extra: Partial<SignatureInfo> = {}) => ({ signer_name: 'Ana', valid: true, ...extra }) as SignatureInfo;
const part = (name: string) => signature({ part_name: name });
const reports = (...list: VerificationReport[]) => new Map(list.map((r) => [r.part_name, r]));
const sig = (n: number) => `/dwfx/xml-signature/sig${n}.psdsxs`;

describe('matching reports to signature parts', () => {
  it.each([
    ['by part name, whatever the order of the answer', [sig(1), sig(2)], reports(report(sig(2), false), report(sig(1), true)), [[sig(1), sig(1)], [sig(2), sig(2)]]],
    ['never by position: a listed part without its report stays without one', [sig(1)], reports(report(sig(2), true)), [[sig(1), null], [null, sig(2)]]],
    ['a part the verifier found and the reader did not list gets a card of its own', [], reports(report(sig(3), false)), [[null, sig(3)]]],
    ['no reports', [sig(1)], reports(), [[sig(1), null]]],
  ])('%s', (_, names, map, expected) => {
    const matched = matchReports(names.map(part), map);
    expect(matched.map((p) => [p.signature?.part_name ?? null, p.report?.part_name ?? null])).toEqual(expected);
  });
});

describe('the verdict of a document', () => {
  const parts = (...list: (VerificationReport | null)[]) => list.map((r, i) => ({ signature: part(sig(i + 1)), report: r }));
  it.each([
    ['no signatures', parts(), null, 'none'],
    ['every signature valid', parts(report(sig(1), true), report(sig(2), true)), null, 'valid'],
    ['one invalid among valid ones', parts(report(sig(1), true), report(sig(2), false)), null, 'invalid'],
    ['invalid outranks a failed check', parts(report(sig(1), false), null), null, 'invalid'],
    ['one indeterminate', parts(report(sig(1), true), report(sig(2), null)), null, 'indeterminate'],
    ['a signature left without a report', parts(report(sig(1), true), null), null, 'failed'],
    ['verification failed', parts(null), 'o ficheiro mudou desde que foi aberto', 'failed'],
  ] as const)('%s', (_, list, failure, verdict) => {
    expect(worstVerdict(list, failure)).toBe(verdict);
  });

  it('looks red for Invalid, amber for Indeterminate and a failed check, green only for Valid', () => {
    expect(verdictLook('valid')?.tone).toBe('valid');
    expect(verdictLook('invalid')).toEqual({ tone: 'invalid', icon: 'shield-x', textKey: 'sign.verdictInvalid' });
    expect(verdictLook('indeterminate')?.tone).toBe('unverified');
    expect(verdictLook('failed')).toEqual({ tone: 'unverified', icon: 'alert-triangle', textKey: 'sign.verdictFailed' });
    expect(verdictLook('none')).toBeNull();
  });
});

describe('signature cards', () => {
  it.each([
    [report('a', true), ['valid', 'shield-check', 'sign.valid', 'Válida']],
    [report('a', false), ['invalid', 'shield-x', 'sign.invalid', 'Assinatura SHA-1']],
    [report('a', null), ['unverified', 'alert-triangle', 'sign.unverified', 'Assinatura SHA-1']],
    [null, ['unchecked', 'minus-circle', 'sign.notChecked', null]],
  ])('badge of %o', (r, [tone, icon, textKey, tooltip]) => {
    expect(badgeFor(r)).toEqual({ tone, icon, textKey, tooltip });
  });

  it('a failed check is shown as such, not as a neutral grey badge', () => {
    expect(badgeFor(null, 'Erro de I/O: o ficheiro mudou')).toEqual({
      tone: 'unverified',
      icon: 'alert-triangle',
      textKey: 'sign.checkFailed',
      tooltip: 'Erro de I/O: o ficheiro mudou',
    });
  });

  it('a signature without a report shows only what its own record fills', () => {
    const card = signatureCard({
      signature: signature({ signer_name: null, cert_valid_from: '2024-03-05T00:00:00', algorithm: 'http://x#rsa-sha256' }),
      report: null,
    });
    expect(card).toMatchObject({
      signer: '—',
      organization: null,
      date: null,
      verification: null,
      issuer: null,
      certificate: null,
      validity: { from: '5 de março de 2024', until: '—' },
      algorithm: { name: 'RSA-SHA256', legacy: false },
    });
  });

  it('a report is the one source of the signer, time and certificate, whatever the package listed', () => {
    const full = report(sig(1), null, {
      signer_name: 'Rui',
      signer_organization: 'Câmara',
      signing_time: '2025-01-02T08:00:00',
      signed_info_ok: true,
      object_digest_ok: false,
      cert_valid_at_signing: null,
      issuer_common_name: 'EC de Teste',
      issuer_organization: 'EC de Teste',
      cert_version: 3,
      cert_serial_hex: 'abc',
      cert_signature_algorithm: 'sha256RSA',
      cert_hash_algorithm: 'sha256',
      public_key_algorithm: 'RSA',
      public_key_bits: 2048,
      algorithm: 'http://www.w3.org/2000/09/xmldsig#rsa-sha1',
      legacy_algorithm: true,
    });
    const card = signatureCard({ signature: signature({ signer_name: 'Forjado', organization: 'Outra' }), report: full });
    expect(card.signer).toBe('Rui');
    expect(card.organization).toBe('Câmara');
    expect(card.date).toBe('02/01/2025');
    expect(card.verification).toEqual({
      checks: [
        { mark: 'pass', labelKey: 'sign.signedInfoOk' },
        { mark: 'fail', labelKey: 'sign.objectDigestOk' },
        { mark: 'unknown', labelKey: 'sign.certValidAtSigning' },
      ],
      failureReason: 'Assinatura SHA-1',
    });
    expect(card.issuer).toEqual({ name: 'EC de Teste', organization: null });
    expect(card.certificate?.map((row) => row.value)).toEqual(['V3', '0a bc', 'sha256RSA', 'sha256', 'RSA (2048 Bits)']);
    expect(card.algorithm).toEqual({ name: 'RSA-SHA1', legacy: true });
  });

  it('a valid report draws no red reason line', () => {
    expect(signatureCard({ signature: signature(), report: report(sig(1), true) }).verification?.failureReason).toBeNull();
  });
});

describe('document properties', () => {
  const info = (title: string | null, author: string | null) =>
    ({ id: 'f3a1', title, author, page_count: 4 }) as DocumentInfo;
  it.each([
    [info('Moradia', 'Ana'), [['Nome:', 'Moradia'], ['Autor:', 'Ana'], ['Páginas:', '4']]],
    [info(null, ''), [['Nome:', 'f3a1'], ['Páginas:', '4']]],
    [info('', null), [['Nome:', 'f3a1'], ['Páginas:', '4']]],
  ])('%o', (record, rows) => {
    expect(propertyRows(record).map((r) => [r.label, r.value])).toEqual(rows);
  });
});
