#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Deflate data made or read in one pass, for inputs held whole in memory.
namespace tavro {

// The entry's bytes inflated in one pass from its whole deflate data, when they come to exactly size
// bytes with this CRC-32; nothing otherwise (damaged, truncated or mislabelled data), for the caller to
// read the entry the ordinary way and report what is wrong.
std::optional<std::vector<std::uint8_t>> inflate_whole(std::span<const std::uint8_t> deflated, std::uint64_t size,
                                                       std::uint32_t crc);

// zlib data inflated in one pass, when it comes to exactly size bytes; nothing otherwise.
std::optional<std::vector<std::uint8_t>> zlib_inflate_whole(std::span<const std::uint8_t> deflated, std::size_t size);

// The bytes as zlib data at level (1 to 12), made in one pass; nothing when memory runs out.
std::optional<std::vector<std::uint8_t>> zlib_compress_whole(std::span<const std::uint8_t> bytes, int level);

}  // namespace tavro
