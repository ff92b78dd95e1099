#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tavro::pdf_reader {

// PNG colour types the encoder writes, 8 bits per sample.
enum class PngColorType : std::uint8_t { Gray = 0, Rgb = 2, GrayAlpha = 4, RgbAlpha = 6 };

// An 8-bit, non-interlaced PNG of rows top to bottom, samples interleaved per pixel; nothing for an
// unknown colour type, too few pixel bytes or a compressor failure. Bytes past the image are ignored.
std::optional<std::vector<std::uint8_t>> encode_png(std::uint32_t width, std::uint32_t height, std::uint8_t color_type,
                                                    std::span<const std::uint8_t> pixels);

// Appends one chunk: length, type, data and the CRC-32 of type and data.
void write_png_chunk(std::vector<std::uint8_t>& out, std::string_view type, std::span<const std::uint8_t> data);

}  // namespace tavro::pdf_reader
