import { describe, expect, it } from 'vitest';
import { organizationOf, preselectedCertificate, signerNameOf } from '../../src/panels/signDialog';
import type { CertificateInfo } from '../../src/services/ipc/records';

describe('sign dialog certificate texts', () => {
  it.each([
    ['C=PT, O=Cartão, CN=Ana Silva', 'Ana Silva'],
    ['CN=Silva, Ana, C=PT', 'Silva'],
    ['C=PT, O=Sem nome', 'C=PT, O=Sem nome'],
  ])('signer of %s is %s', (name, signer) => expect(signerNameOf(name)).toBe(signer));

  it.each([
    ['C=PT, O= Tavro CA , CN=Raiz', 'Tavro CA'],
    ['O=Primeiro,CN=x', 'Primeiro'],
    ['C=PT, OU=Unidade, CN=x', '—'],
    ['CN=x, DO=y', '—'],
  ])('organization of %s is %s', (name, organization) => expect(organizationOf(name)).toBe(organization));

  it('shows the first qualified certificate, else the first', () => {
    const certificate = (serial: string, is_qualified: boolean): CertificateInfo => ({
      label: serial, subject: '', issuer: '', serial, valid_from: '', valid_until: '', is_qualified,
    });
    expect(preselectedCertificate([certificate('1', false), certificate('2', true)])?.serial).toBe('2');
    expect(preselectedCertificate([certificate('1', false), certificate('2', false)])?.serial).toBe('1');
    expect(preselectedCertificate([])).toBeNull();
  });
});
