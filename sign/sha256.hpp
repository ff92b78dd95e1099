#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "sign/digest.hpp"

namespace tavro::sign {

using Sha256Digest = std::array<std::uint8_t, 32>;

// SHA-256 over data fed in pieces, as the fixed-size digest the signing texts use.
class Sha256 {
 public:
  Sha256();
  void update(std::span<const std::uint8_t> bytes);
  Sha256Digest finish();

 private:
  StreamDigest digest_;
};

Sha256Digest sha256(std::span<const std::uint8_t> bytes);
Sha256Digest sha256(std::string_view text);

}  // namespace tavro::sign
