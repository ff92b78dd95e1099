#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/raster/row_deflate.hpp"

namespace tavro::pdf {
namespace {

// The zlib stream inflated, each row's filter undone: the RGB bytes of the image, or empty when the
// stream or a filter type is wrong.
std::vector<std::uint8_t> decode(const std::vector<std::uint8_t>& stream, std::uint32_t width, std::uint32_t height) {
  const std::size_t row_bytes = std::size_t{width} * 3;
  std::vector<std::uint8_t> filtered((row_bytes + 1) * height);
  uLongf length = filtered.size();
  if (uncompress(filtered.data(), &length, stream.data(), stream.size()) != Z_OK || length != filtered.size()) return {};
  std::vector<std::uint8_t> rgb(row_bytes * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t type = filtered[y * (row_bytes + 1)];
    const std::uint8_t* in = &filtered[y * (row_bytes + 1) + 1];
    std::uint8_t* out = &rgb[y * row_bytes];
    if (type != (y == 0 ? 0 : 2)) return {};
    for (std::size_t i = 0; i < row_bytes; ++i) out[i] = static_cast<std::uint8_t>(in[i] + (y ? out[i - row_bytes] : 0));
  }
  return rgb;
}

// Bands of several chunks each (and one short band, and a stride wider than the image) come back
// exactly: rows of white, runs of one colour and noise, across chunk and band boundaries.
TEST(FilteredRowDeflater, BandsOfManyChunksInflateToTheirPixels) {
  struct Case {
    std::uint32_t width, stride;
    std::vector<std::uint32_t> bands;
  };
  const std::uint32_t wide = 3000;  // about 116 rows a chunk
  const Case cases[] = {{wide, wide, {300, 300, 17}}, {wide, wide + 5, {1, 250}}, {1, 1, {1}}, {7, 9, {3, 3}}};
  std::mt19937 random(7);
  for (const Case& c : cases) {
    std::uint32_t height = 0;
    for (std::uint32_t rows : c.bands) height += rows;
    std::vector<std::uint32_t> image(std::size_t{c.stride} * height);
    for (std::uint32_t y = 0; y < height; ++y) {
      for (std::uint32_t x = 0; x < c.width; ++x) {
        std::uint32_t& pixel = image[std::size_t{y} * c.stride + x];
        pixel = y % 5 == 0 ? random() : (x / 100 + y / 40) % 3 == 0 ? 0xFF203040 : 0xFFFFFFFF;
      }
    }
    FilteredRowDeflater deflater(c.width);
    std::uint32_t y0 = 0;
    for (std::uint32_t rows : c.bands) {
      ASSERT_TRUE(deflater.add_band(&image[std::size_t{y0} * c.stride], c.stride, rows));
      y0 += rows;
    }
    const auto stream = deflater.finish();
    ASSERT_TRUE(stream);
    std::vector<std::uint8_t> expected;
    for (std::uint32_t y = 0; y < height; ++y) {
      for (std::uint32_t x = 0; x < c.width; ++x) {
        const std::uint32_t pixel = image[std::size_t{y} * c.stride + x];
        expected.insert(expected.end(), {std::uint8_t(pixel >> 16), std::uint8_t(pixel >> 8), std::uint8_t(pixel)});
      }
    }
    EXPECT_TRUE(decode(*stream, c.width, height) == expected) << "width " << c.width << ", stride " << c.stride;
  }
}

}  // namespace
}  // namespace tavro::pdf
