#include "sign/sha256.hpp"

#include <algorithm>

#include "core/support/byte_view.hpp"

namespace tavro::sign {

Sha256::Sha256() : digest_(DigestAlgorithm::Sha256) {}

void Sha256::update(std::span<const std::uint8_t> bytes) { digest_.update(bytes); }

Sha256Digest Sha256::finish() {
  const std::vector<std::uint8_t> bytes = digest_.finish();
  Sha256Digest digest{};
  std::copy_n(bytes.begin(), digest.size(), digest.begin());
  digest_ = StreamDigest(DigestAlgorithm::Sha256);
  return digest;
}

Sha256Digest sha256(std::span<const std::uint8_t> bytes) {
  Sha256 hash;
  hash.update(bytes);
  return hash.finish();
}

Sha256Digest sha256(std::string_view text) { return sha256(bytes_of(text)); }

}  // namespace tavro::sign
