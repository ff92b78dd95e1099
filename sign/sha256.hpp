/*
 * Declares an incremental SHA-256 hasher that can be moved but not copied, with one-call forms for
 * bytes and text.
 */
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace tavro::sign {

using Sha256Digest = std::array<std::uint8_t, 32>;

// SHA-256 over data fed in pieces.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;

  void update(std::span<const std::uint8_t> bytes);
  Sha256Digest finish();

 private:
  // Defined in the source file, which keeps OpenSSL's headers away from includers.
  struct State;
  std::unique_ptr<State> state_;
};

Sha256Digest sha256(std::span<const std::uint8_t> bytes);
Sha256Digest sha256(std::string_view text);

}  // namespace tavro::sign
