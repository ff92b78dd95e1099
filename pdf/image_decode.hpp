#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/support/result.hpp"

namespace tavro::pdf {

// Samples as the decoders hand them over: rows from the top, channels interleaved, 16-bit samples
// most significant byte first.
struct DecodedImage {
  std::uint32_t width = 0, height = 0;
  int channels = 0;        // 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA
  int bits = 8;            // 8 or 16 a channel
  std::vector<std::uint8_t> samples;
};

// Decoded images above this many bytes are refused instead of exhausting memory.
inline constexpr std::uint64_t kMaxDecodedImageBytes = std::uint64_t{1} << 30;

// A PNG with palettes, low bit depths and transparency chunks expanded; 16-bit samples stay 16-bit.
Result<DecodedImage, std::string> decode_png(std::span<const std::uint8_t> bytes);
// A JPEG as grey or RGB, four components converted from CMYK.
Result<DecodedImage, std::string> decode_jpeg(std::span<const std::uint8_t> bytes);

}  // namespace tavro::pdf
