/*
 * Declares an incremental digest and a one-call form of it. The OpenSSL context stays behind an
 * incomplete State, so includers need no OpenSSL headers.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tavro::sign {

enum class DigestAlgorithm { Sha1, Sha256 };

// A digest over data fed in pieces.
class StreamDigest {
 public:
  explicit StreamDigest(DigestAlgorithm algorithm);
  ~StreamDigest();
  StreamDigest(StreamDigest&&) noexcept;
  StreamDigest& operator=(StreamDigest&&) noexcept;

  void update(std::span<const std::uint8_t> bytes);
  // Call once, after the last update; a moved-from object has no state and cannot be used.
  std::vector<std::uint8_t> finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

std::vector<std::uint8_t> digest_of(DigestAlgorithm algorithm, std::span<const std::uint8_t> bytes);

}  // namespace tavro::sign
