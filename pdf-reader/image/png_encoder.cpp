/*
 * Builds a complete PNG in memory from rows of 8-bit samples. encode_png first checks that the
 * pixels cover the image, then puts a filter byte before each row, compresses all rows in one call
 * and frames the result as three chunks through write_png_chunk. No state is kept between calls.
 */
#include "pdf-reader/image/png_encoder.hpp"

#include <algorithm>

#include "core/zip/whole_deflate.hpp"
#include "core/zip/zip_crc.hpp"

namespace tavro::pdf_reader {
namespace {

constexpr std::uint8_t kSignature[] = {137, 80, 78, 71, 13, 10, 26, 10};
constexpr int kCompressionLevel = 6;

std::optional<std::size_t> bytes_per_pixel(std::uint8_t color_type) {
  switch (color_type) {
    case 0:
      return 1;
    case 2:
      return 3;
    case 4:
      return 2;
    case 6:
      return 4;
    default:
      return std::nullopt;
  }
}

void append_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  // Most significant byte first, as PNG stores its integers: 258 becomes 0, 0, 1, 2.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

void write_png_chunk(std::vector<std::uint8_t>& out, std::string_view type, std::span<const std::uint8_t> data) {
  // The length counts the data alone, not the type or the CRC.
  append_u32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t checked = out.size();  // the CRC covers the type and the data
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  append_u32(out, zip_crc32(std::span(out).subspan(checked)));
}

std::optional<std::vector<std::uint8_t>> encode_png(std::uint32_t width, std::uint32_t height, std::uint8_t color_type,
                                                    std::span<const std::uint8_t> pixels) {
  const auto pixel_bytes = bytes_per_pixel(color_type);
  if (!pixel_bytes) return std::nullopt;
  const std::size_t row = std::size_t{width} * *pixel_bytes;
  // Dividing avoids a product that could wrap for huge dimensions. An RGB image of 3 x 2 has rows
  // of 9 bytes: 17 pixel bytes give 17 / 2 = 8 and are refused, 18 pass.
  if (height != 0 && row > pixels.size() / height) return std::nullopt;
  if (pixels.size() < row * height) return std::nullopt;

  std::vector<std::uint8_t> filtered(height * (row + 1));
  for (std::size_t y = 0; y < height; ++y) {
    std::uint8_t* line = filtered.data() + y * (row + 1);
    line[0] = 0;  // filter None
    std::copy_n(pixels.data() + y * row, row, line + 1);
  }
  auto compressed = zlib_compress_whole(filtered, kCompressionLevel);
  if (!compressed) return std::nullopt;

  std::vector<std::uint8_t> out(std::begin(kSignature), std::end(kSignature));
  // Signature and chunk framing take 8 + 25 + 12 + 12 = 57 bytes, so 64 spare bytes avoid a
  // reallocation.
  out.reserve(compressed->size() + 64);
  std::vector<std::uint8_t> header;
  append_u32(header, width);
  append_u32(header, height);
  header.insert(header.end(), {8, color_type, 0, 0, 0});
  write_png_chunk(out, "IHDR", header);
  write_png_chunk(out, "IDAT", *compressed);
  write_png_chunk(out, "IEND", {});
  return out;
}

}  // namespace tavro::pdf_reader
