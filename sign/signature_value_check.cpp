#include "sign/signature_value_check.hpp"

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <memory>

#include "sign/x509_support.hpp"

namespace tavro::sign {

bool signature_matches_certificate(std::span<const std::uint8_t> certificate_der, const Sha256Digest& digest,
                                   std::span<const std::uint8_t> signature) {
  const ParsedCertificate parsed = parse_certificate_der(certificate_der);
  if (!parsed.certificate) return false;
  EVP_PKEY* key = X509_get0_pubkey(parsed.certificate.get());
  if (!key || EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) return false;
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(EVP_PKEY_CTX_new(key, nullptr),
                                                                      EVP_PKEY_CTX_free);
  return context && EVP_PKEY_verify_init(context.get()) == 1 &&
         EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) == 1 &&
         EVP_PKEY_CTX_set_signature_md(context.get(), EVP_sha256()) == 1 &&
         EVP_PKEY_verify(context.get(), signature.data(), signature.size(), digest.data(), digest.size()) == 1;
}

}  // namespace tavro::sign
