#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tavro {

// The entry's bytes inflated in one pass from its whole deflate data, when they come to exactly size
// bytes with this CRC-32; nothing otherwise (damaged, truncated or mislabelled data), for the caller to
// read the entry the ordinary way and report what is wrong.
std::optional<std::vector<std::uint8_t>> inflate_whole(std::span<const std::uint8_t> deflated, std::uint64_t size,
                                                       std::uint32_t crc);

}  // namespace tavro
