/*
 * Reads a picture's pixel size and resolution from its header bytes and converts them to 1/96
 * inch. image_extent picks the reader by the leading bytes, not by a name or MIME type. Both
 * readers leave the resolution at 0 when the header gives none in a known unit, and extent_at
 * turns that into 96 dpi.
 */
#include "converter/image_extent.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/dwf/whip.hpp"

namespace tavro::converter {
namespace {

constexpr double kDefaultDpi = 96;
// Resolutions outside this range are taken for damage, as XPS consumers do, and read as the default.
constexpr double kMinDpi = 16;
constexpr double kMaxDpi = 10000;
constexpr double kMetresPerInch = 0.0254;
constexpr double kCentimetresPerInch = 2.54;
constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The pHYs chunk comes before the image data; no further than this is searched.
constexpr std::size_t kPngChunkWindow = 65'536;

// Neither reader of big-endian numbers checks bounds; callers make sure that the bytes from at on
// are there.
std::uint32_t be32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
         (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
}

std::uint16_t be16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>((bytes[at] << 8) | bytes[at + 1]);
}

double usable_dpi(double dpi) { return dpi >= kMinDpi && dpi <= kMaxDpi ? dpi : kDefaultDpi; }

// The axes are converted apart, so pixels that are not square keep their shape: 600 by 600 pixels
// at 300 by 150 dpi give 192 by 384.
ImageExtent extent_at(double width, double height, double x_dpi, double y_dpi) {
  return {width * kDefaultDpi / usable_dpi(x_dpi), height * kDefaultDpi / usable_dpi(y_dpi)};
}

std::optional<ImageExtent> png_extent(std::span<const std::uint8_t> bytes) {
  // Signature, IHDR length and type, width, height.
  if (bytes.size() < 24 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) return std::nullopt;
  const double width = be32(bytes, 16), height = be32(bytes, 20);
  double x_dpi = 0, y_dpi = 0;
  const std::size_t end = std::min(bytes.size(), kPngChunkWindow);
  // Starts after the 8 signature bytes. A chunk takes 12 bytes (length, type, checksum) besides
  // its data, so an IHDR of 13 bytes at 8 puts the next chunk at 33.
  for (std::size_t at = 8; at + 8 <= end;) {
    const std::uint32_t length = be32(bytes, at);
    const std::uint8_t* type = bytes.data() + at + 4;
    if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) break;
    // The data of pHYs is x density, y density and a unit byte, 9 bytes in all. Unit 1 is the
    // metre: 11811 per metre is about 300 dpi. Any other unit states only a ratio and leaves the
    // default.
    if (std::memcmp(type, "pHYs", 4) == 0 && length >= 9 && at + 17 <= bytes.size()) {
      if (bytes[at + 16] == 1) {
        x_dpi = be32(bytes, at + 8) * kMetresPerInch;
        y_dpi = be32(bytes, at + 12) * kMetresPerInch;
      }
      break;
    }
    // Stops at a length that leads past the searched window, which also keeps the sum below from
    // overflowing.
    if (length > end) break;
    at += 12 + std::size_t{length};
  }
  return extent_at(width, height, x_dpi, y_dpi);
}

std::optional<ImageExtent> jpeg_extent(std::span<const std::uint8_t> bytes) {
  const auto size = dwf::read_jpeg_size(bytes);
  if (!size) return std::nullopt;
  double x_dpi = 0, y_dpi = 0;
  // A JFIF segment right after the start marker: "JFIF\0", version, units, x and y density.
  if (bytes.size() >= 18 && bytes[2] == 0xFF && bytes[3] == 0xE0 && std::memcmp(bytes.data() + 6, "JFIF", 5) == 0) {
    const double x = be16(bytes, 14), y = be16(bytes, 16);
    // Unit 1 is dots per inch, 2 dots per centimetre: 118 becomes about 299.7 dpi. Unit 0 gives
    // only a ratio, so the default stays.
    if (bytes[13] == 1) {
      x_dpi = x;
      y_dpi = y;
    } else if (bytes[13] == 2) {
      x_dpi = x * kCentimetresPerInch;
      y_dpi = y * kCentimetresPerInch;
    }
  }
  return extent_at(size->width, size->height, x_dpi, y_dpi);
}

}  // namespace

std::optional<ImageExtent> image_extent(std::span<const std::uint8_t> bytes) {
  std::optional<ImageExtent> extent;
  if (bytes.size() >= kPngSignature.size() && std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin())) {
    extent = png_extent(bytes);
  } else if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
    extent = jpeg_extent(bytes);
  }
  // A picture without area would make an empty Viewbox; with nothing returned, append_brush takes
  // the placement's size.
  if (extent && (extent->width <= 0 || extent->height <= 0)) return std::nullopt;
  return extent;
}

}  // namespace tavro::converter
