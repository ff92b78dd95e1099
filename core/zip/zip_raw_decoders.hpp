#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/support/result.hpp"

namespace tavro {

// Zip method ids this layer decodes itself because the system libzip lacks them.
inline constexpr std::uint16_t kZipMethodLzma = 14;
inline constexpr std::uint16_t kZipMethodZstd = 93;
inline constexpr std::uint16_t kZipMethodXz = 95;

bool is_raw_decoded_method(std::uint16_t method);

// Why decode_raw_entry failed.
struct RawDecodeError {
  enum class Kind {
    Unreadable,  // damaged or unsupported data, or a read error
    OverCap,     // out would grow past the cap
  };
  Kind kind;
  std::string text;  // what is wrong, for Unreadable
};

// Fills up to size bytes of compressed data; answers the count, 0 at the end, or -1 on a read error.
using RawChunkSource = std::function<std::int64_t(std::uint8_t* buffer, std::size_t size)>;

// Decodes a whole entry of one of the methods above, appending to out; fails when the data is damaged
// or out would grow past cap. declared_size is the entry's uncompressed size from the archive.
Result<Unit, RawDecodeError> decode_raw_entry(std::uint16_t method, const RawChunkSource& source,
                                              std::uint64_t declared_size, std::uint64_t cap,
                                              std::vector<std::uint8_t>& out);

}  // namespace tavro
