/*
 * Computes SHA-256 through an OpenSSL digest context that each Sha256 object owns. The constructor
 * starts the hash, update feeds it, and finish takes the digest; the two free functions do all
 * this in one call.
 */
#include "sign/sha256.hpp"

#include <openssl/evp.h>

#include "core/support/byte_view.hpp"

namespace tavro::sign {

struct Sha256::State {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  ~State() { EVP_MD_CTX_free(context); }
};

Sha256::Sha256() : state_(std::make_unique<State>()) { EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr); }
// Defaulted here because unique_ptr can delete State only where the type is complete.
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(std::span<const std::uint8_t> bytes) {
  EVP_DigestUpdate(state_->context, bytes.data(), bytes.size());
}

Sha256Digest Sha256::finish() {
  Sha256Digest digest{};
  unsigned int size = 0;
  EVP_DigestFinal_ex(state_->context, digest.data(), &size);
  // Starts a new hash, so the object can be fed again.
  EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr);
  return digest;
}

Sha256Digest sha256(std::span<const std::uint8_t> bytes) {
  Sha256 hash;
  hash.update(bytes);
  return hash.finish();
}

Sha256Digest sha256(std::string_view text) { return sha256(bytes_of(text)); }

}  // namespace tavro::sign
