#pragma once

#include <cstdint>
#include <span>

namespace tavro {

// Where a 32-bit FNV-1a hash starts.
inline constexpr std::uint32_t kFnv1aOffsetBasis = 2166136261u;

// The 32-bit FNV-1a hash of the bytes, going on from hash (so several pieces hash as one).
std::uint32_t fnv1a_32(std::span<const std::uint8_t> bytes, std::uint32_t hash = kFnv1aOffsetBasis);

}  // namespace tavro
