/*
 * Checks a signature value against the public key inside a DER certificate. A certificate that
 * cannot be parsed and a key that is not RSA both answer false, with no separate error.
 */
#include "sign/signature_value_check.hpp"

#include <openssl/x509.h>

#include "sign/verify/rsa_check.hpp"
#include "sign/x509_support.hpp"

namespace tavro::sign {

bool signature_matches_certificate(std::span<const std::uint8_t> certificate_der, const Sha256Digest& digest,
                                   std::span<const std::uint8_t> signature) {
  const ParsedCertificate parsed = parse_certificate_der(certificate_der);
  if (!parsed.certificate) return false;
  // The get0 call only lends the key, so it stays usable just as long as parsed lives.
  EVP_PKEY* key = X509_get0_pubkey(parsed.certificate.get());
  if (!key || EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) return false;
  return rsa_verifies(key, false, digest, signature);
}

}  // namespace tavro::sign
