/*
 * Unsigned overflow gives the hash its modulus of 2^32; empty input returns hash unchanged.
 */
#include "core/support/fnv1a.hpp"

namespace tavro {

std::uint32_t fnv1a_32(std::span<const std::uint8_t> bytes, std::uint32_t hash) {
  constexpr std::uint32_t kPrime = 16777619u;
  for (const std::uint8_t byte : bytes) hash = (hash ^ byte) * kPrime;
  return hash;
}

}  // namespace tavro
