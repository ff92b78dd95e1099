/*
 * Walks a PNG chunk by chunk and joins its compressed image data into one zlib stream, without
 * encoding it again. The header gives the size, depth and channels, and from these comes the exact
 * length the stream must inflate to. A trial inflation checks that length and the filter bytes;
 * its output is then dropped and the compressed bytes are what the image carries.
 */
#include "pdf/png_rows.hpp"


#include <algorithm>
#include <array>
#include <string_view>

#include "core/zip/whole_deflate.hpp"
#include "core/zip/zip_crc.hpp"
#include "pdf/image_decode.hpp"

namespace tavro::pdf {
namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {137, 80, 78, 71, 13, 10, 26, 10};
constexpr std::uint8_t kLastFilterType = 4;  // Paeth

std::uint32_t big_endian(const std::uint8_t* at) {
  return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 | at[3];
}

struct Chunk {
  std::string_view type;
  std::span<const std::uint8_t> data;
};

// The chunk at offset, its CRC checked; nothing when it does not fit or its CRC is wrong.
std::optional<Chunk> chunk_at(std::span<const std::uint8_t> png, std::size_t offset) {
  // The 12 bytes are the length, type and CRC around the data. Offset must not pass the end of
  // png, or the unsigned subtraction would wrap; the callers advance it only over chunks already
  // found to fit.
  if (png.size() - offset < 12) return std::nullopt;
  const std::size_t length = big_endian(png.data() + offset);
  if (png.size() - offset - 12 < length) return std::nullopt;
  // The CRC covers the type and the data but not the length field.
  const auto typed = png.subspan(offset + 4, 4 + length);
  if (zip_crc32(typed) != big_endian(png.data() + offset + 8 + length)) return std::nullopt;
  return Chunk{{reinterpret_cast<const char*>(typed.data()), 4}, typed.subspan(4)};
}

// Whether the zlib stream inflates to exactly rows rows of row_bytes bytes, each after a known
// filter-type byte.
bool inflates_to_rows(std::span<const std::uint8_t> deflated, std::uint64_t rows, std::uint64_t row_bytes) {
  const std::uint64_t line = row_bytes + 1;
  // Dividing the limit keeps rows * line from overflowing; rows is not zero, as the caller has
  // refused a height of 0.
  if (line > kMaxDecodedImageBytes / rows) return false;
  const auto out = zlib_inflate_whole(deflated, static_cast<std::size_t>(rows * line));
  if (!out) return false;
  for (std::size_t at = 0; at < out->size(); at += line) {
    if ((*out)[at] > kLastFilterType) return false;
  }
  return true;
}

}  // namespace

std::optional<ImageObject> png_as_stored_rows(std::span<const std::uint8_t> png) {
  if (png.size() < kSignature.size() || !std::equal(kSignature.begin(), kSignature.end(), png.begin())) {
    return std::nullopt;
  }
  auto header = chunk_at(png, kSignature.size());
  if (!header || header->type != "IHDR" || header->data.size() != 13) return std::nullopt;
  const std::uint8_t* h = header->data.data();
  const std::uint32_t width = big_endian(h), height = big_endian(h + 4);
  const std::uint8_t bits = h[8], colour_type = h[9];
  const bool plain = h[10] == 0 && h[11] == 0 && h[12] == 0;  // deflate, adaptive filters, no interlace
  if (width == 0 || height == 0 || (bits != 8 && bits != 16) || (colour_type != 0 && colour_type != 2) || !plain) {
    return std::nullopt;
  }
  ImageObject image{width, height, colour_type == 2 ? 3 : 1, bits, {}, {}, /*deflated=*/true, /*png_rows=*/true};

  // The image data chunks, which follow one another, joined; a transparency chunk needs decoding.
  bool data_ended = false;
  // The first chunk after the header starts at 8 + 12 + 13 = 33.
  for (std::size_t offset = kSignature.size() + 12 + 13;;) {
    auto chunk = chunk_at(png, offset);
    if (!chunk) return std::nullopt;
    offset += 12 + chunk->data.size();
    if (chunk->type == "IEND") break;
    if (chunk->type == "tRNS") return std::nullopt;
    if (chunk->type != "IDAT") {
      // Another chunk after image bytes ends the run, so a later IDAT is refused; before them it
      // is just skipped.
      data_ended = data_ended || !image.samples.empty();
      continue;
    }
    if (data_ended) return std::nullopt;
    image.samples.insert(image.samples.end(), chunk->data.begin(), chunk->data.end());
  }
  // A 16-bit RGB row 100 pixels wide takes 100 * 3 * 2 = 600 bytes, 601 with its filter byte.
  const std::uint64_t row_bytes = std::uint64_t{width} * static_cast<std::uint64_t>(image.channels) * (bits / 8);
  if (!inflates_to_rows(image.samples, height, row_bytes)) return std::nullopt;
  return image;
}

}  // namespace tavro::pdf
