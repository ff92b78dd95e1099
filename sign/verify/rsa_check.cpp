/*
 * Checks RSA signatures through OpenSSL and says why a key is unfit for that. rsa_verifies_any
 * hashes each candidate text with the chosen algorithm and passes the digest to rsa_verifies until
 * one matches. Key type and size are judged only in unsupported_rsa_key, so its limits hold only
 * where a caller asks it before verifying.
 */
#include "sign/verify/rsa_check.hpp"

#include <openssl/err.h>
#include <openssl/rsa.h>

#include "core/support/byte_view.hpp"
#include "sign/digest.hpp"

namespace tavro::sign {
namespace {

// Keys below this size can be forged; above it one check could take seconds.
constexpr int kMinRsaBits = 1024;
constexpr int kMaxRsaBits = 16384;

}  // namespace

bool rsa_verifies(EVP_PKEY* key, bool sha1, std::span<const std::uint8_t> digest,
                  std::span<const std::uint8_t> signature) {
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(key, nullptr);
  // The chain stops at the first step that fails, so a context that could not be set up gives
  // false just like a wrong signature.
  bool ok = context && EVP_PKEY_verify_init(context) == 1 &&
            EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING) == 1 &&
            EVP_PKEY_CTX_set_signature_md(context, sha1 ? EVP_sha1() : EVP_sha256()) == 1 &&
            EVP_PKEY_verify(context, signature.data(), signature.size(), digest.data(), digest.size()) == 1;
  EVP_PKEY_CTX_free(context);
  // Failed attempts leave entries in OpenSSL's per-thread error queue, where a later call could
  // take them for its own.
  ERR_clear_error();
  return ok;
}

bool rsa_verifies_any(const std::vector<std::string>& candidates, bool sha1, EVP_PKEY* key,
                      std::span<const std::uint8_t> signature) {
  const DigestAlgorithm algorithm = sha1 ? DigestAlgorithm::Sha1 : DigestAlgorithm::Sha256;
  for (const std::string& candidate : candidates)
    if (rsa_verifies(key, sha1, digest_of(algorithm, bytes_of(candidate)), signature)) return true;
  return false;
}

std::optional<std::string> unsupported_rsa_key(EVP_PKEY* key) {
  if (!key) return "chave pública ilegível";
  if (EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) {
    const char* name = OBJ_nid2sn(EVP_PKEY_get_base_id(key));
    return std::string("chave do tipo ") + (name ? name : "desconhecido");
  }
  // Both limits are themselves accepted: 1024 and 16384 bits pass, 1023 does not.
  const int bits = EVP_PKEY_get_bits(key);
  if (bits < kMinRsaBits || bits > kMaxRsaBits)
    return "chave RSA de " + std::to_string(bits) + " bits fora dos limites aceites";
  return std::nullopt;
}

}  // namespace tavro::sign
