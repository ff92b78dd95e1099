#include "core/zip/zip_crc.hpp"

#include <algorithm>

#include <zlib.h>

namespace tavro {

std::uint32_t zip_crc32(std::span<const std::uint8_t> data, std::uint32_t before) {
  // zlib takes 32-bit lengths; large buffers go in pieces.
  constexpr std::size_t kPiece = 1u << 30;
  uLong crc = before;
  for (std::size_t at = 0; at < data.size(); at += kPiece) {
    const std::size_t piece = std::min(kPiece, data.size() - at);
    crc = crc32(crc, data.data() + at, static_cast<uInt>(piece));
  }
  return static_cast<std::uint32_t>(crc);
}

}  // namespace tavro
