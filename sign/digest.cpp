/*
 * Computes SHA-1 or SHA-256 digests with an OpenSSL context kept behind StreamDigest. The
 * constructor starts the digest, update may be called repeatedly, and finish closes it, after
 * which the object takes no more data. digest_of runs the three steps for bytes already in memory.
 */
#include "sign/digest.hpp"

#include <openssl/evp.h>

namespace tavro::sign {

struct StreamDigest::State {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  ~State() { EVP_MD_CTX_free(context); }
};

StreamDigest::StreamDigest(DigestAlgorithm algorithm) : state_(std::make_unique<State>()) {
  EVP_DigestInit_ex(state_->context, algorithm == DigestAlgorithm::Sha1 ? EVP_sha1() : EVP_sha256(), nullptr);
}
// Defaulted here because unique_ptr needs the complete State to destroy it.
StreamDigest::~StreamDigest() = default;
StreamDigest::StreamDigest(StreamDigest&&) noexcept = default;
StreamDigest& StreamDigest::operator=(StreamDigest&&) noexcept = default;

void StreamDigest::update(std::span<const std::uint8_t> bytes) {
  EVP_DigestUpdate(state_->context, bytes.data(), bytes.size());
}

std::vector<std::uint8_t> StreamDigest::finish() {
  std::vector<std::uint8_t> digest(EVP_MAX_MD_SIZE);
  unsigned int size = 0;
  EVP_DigestFinal_ex(state_->context, digest.data(), &size);
  // The buffer starts at OpenSSL's maximum and shrinks to the real size: 20 bytes for SHA-1, 32
  // for SHA-256.
  digest.resize(size);
  return digest;
}

std::vector<std::uint8_t> digest_of(DigestAlgorithm algorithm, std::span<const std::uint8_t> bytes) {
  StreamDigest digest(algorithm);
  digest.update(bytes);
  return digest.finish();
}

}  // namespace tavro::sign
