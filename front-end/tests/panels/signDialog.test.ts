import { describe, expect, it } from 'vitest';
import { certificateRefusalKey, preselectedCertificate, signerOrganizationOf } from '../../src/panels/signDialog';
import type { CertificateInfo } from '../../src/services/ipc/records';

const certificate = (fields: Partial<CertificateInfo> = {}): CertificateInfo => ({
  label: 'Ana',
  subject: 'C=PT, O=Silva, Lda, CN=Ana',
  issuer: 'C=PT, O=Tavro CA, CN=Raiz',
  serial: '1',
  valid_from: '2024-01-01T00:00:00Z',
  valid_until: '2030-01-01T00:00:00Z',
  is_qualified: false,
  signer_organization: 'Silva, Lda',
  ...fields,
});

describe('sign dialog certificate texts', () => {
  it("shows the signer's organization as the back-end read it, never the issuer's nor a piece of a split name", () => {
    expect(signerOrganizationOf(certificate())).toBe('Silva, Lda');
    expect(signerOrganizationOf(certificate({ signer_organization: null }))).toBe('—');
    expect(signerOrganizationOf(certificate({ signer_organization: '  ' }))).toBe('—');
  });

  it.each([
    ['2029-12-31T23:59:59Z', null],
    ['2030-01-01T00:00:01Z', 'sign.certificateExpired'],
    ['2023-12-31T23:59:59Z', 'sign.certificateNotYetValid'],
  ])('at %s the certificate refusal is %s', (now, key) => {
    expect(certificateRefusalKey(certificate(), new Date(now))).toBe(key);
  });

  it('leaves unreadable dates to the back-end', () => {
    expect(certificateRefusalKey(certificate({ valid_from: '', valid_until: 'x' }), new Date())).toBeNull();
  });

  it('shows the first qualified certificate, else the first', () => {
    const of = (serial: string, is_qualified: boolean) => certificate({ serial, is_qualified });
    expect(preselectedCertificate([of('1', false), of('2', true)])?.serial).toBe('2');
    expect(preselectedCertificate([of('1', false), of('2', false)])?.serial).toBe('1');
    expect(preselectedCertificate([])).toBeNull();
  });
});
