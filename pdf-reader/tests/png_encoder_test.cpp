/*
 * Checks encoded PNGs in two ways: taken apart by hand, with chunks_of splitting the file and
 * inflated unpacking the image data, and read back through libpng. The cases cover the exact bytes
 * of a tiny image, the four colour types accepted, refused input, and two threads encoding at
 * once.
 */
#include "pdf-reader/image/png_encoder.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <thread>

#include "pdf_test_support.hpp"

namespace tavro::pdf_reader {
namespace {

using Bytes = std::vector<std::uint8_t>;

// PNG numbers have the highest byte first, so 0 0 0 13 is 13. Widening before the shift keeps a
// high first byte out of the sign bit.
std::uint32_t be32(const Bytes& bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
         bytes[at + 3];
}

struct Chunk {
  std::string type;
  Bytes data;
};

// The chunks after the signature, each CRC checked with zlib's own CRC-32.
std::vector<Chunk> chunks_of(const Bytes& png) {
  std::vector<Chunk> chunks;
  // A chunk is its data plus 12 bytes: length, type and CRC of 4 each. The header chunk with 13
  // bytes of data therefore moves at from 8 to 33. An empty input gives no chunks.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length = be32(png, at);
    Chunk chunk{std::string(png.begin() + at + 4, png.begin() + at + 8),
                Bytes(png.begin() + at + 8, png.begin() + at + 8 + length)};
    // The CRC covers the type and the data but not the length, hence the start at + 4.
    const uLong crc = crc32(0, png.data() + at + 4, 4 + length);
    EXPECT_EQ(be32(png, at + 8 + length), crc) << chunk.type;
    chunks.push_back(std::move(chunk));
    at += 12 + length;
  }
  return chunks;
}

Bytes inflated(const Bytes& zlib_stream, std::size_t size) {
  // The 16 spare bytes let slightly oversized output show in the returned size instead of failing
  // the call.
  Bytes out(size + 16);
  uLongf got = out.size();
  EXPECT_EQ(uncompress(out.data(), &got, zlib_stream.data(), zlib_stream.size()), Z_OK);
  out.resize(got);
  return out;
}

TEST(PngEncoder, OneGreyPixelHasTheExactLayout) {
  const auto png = encode_png(1, 1, 0, Bytes{0x80});
  ASSERT_TRUE(png);
  EXPECT_EQ(Bytes(png->begin(), png->begin() + 8), (Bytes{137, 80, 78, 71, 13, 10, 26, 10}));
  const auto chunks = chunks_of(*png);
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].type, "IHDR");
  // Width 1 and height 1, then depth 8, colour type 0, and zeros for compression, filter and
  // interlace.
  EXPECT_EQ(chunks[0].data, (Bytes{0, 0, 0, 1, 0, 0, 0, 1, 8, 0, 0, 0, 0}));
  EXPECT_EQ(chunks[1].type, "IDAT");
  EXPECT_EQ(inflated(chunks[1].data, 2), (Bytes{0x00, 0x80}));
  EXPECT_EQ(Bytes(png->end() - 12, png->end()), (Bytes{0, 0, 0, 0, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82}));
}

TEST(PngEncoder, EveryColourTypeReadsBackToItsPixels) {
  struct Case {
    std::uint8_t type;
    std::size_t channels;
  };
  // Each colour type comes with its samples per pixel.
  for (const Case c : {Case{0, 1}, Case{2, 3}, Case{4, 2}, Case{6, 4}}) {
    SCOPED_TRACE(int(c.type));
    const std::uint32_t w = 7, h = 5;
    Bytes pixels(w * h * c.channels);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 37 + 11);
    const auto png = encode_png(w, h, c.type, pixels);
    ASSERT_TRUE(png);
    const auto chunks = chunks_of(*png);
    ASSERT_EQ(chunks.size(), 3u);
    // Every row has a filter byte in front: RGB takes 5 x (7 x 3 + 1) = 110 bytes.
    const Bytes filtered = inflated(chunks[1].data, h * (w * c.channels + 1));
    ASSERT_EQ(filtered.size(), h * (w * c.channels + 1));
    for (std::size_t y = 0; y < h; ++y) EXPECT_EQ(filtered[y * (w * c.channels + 1)], 0) << "row " << y;
    const auto read = testing::read_png(*png);
    EXPECT_EQ(read.colour_type, c.type);
    EXPECT_EQ(read.width, w);
    EXPECT_EQ(read.height, h);
    EXPECT_EQ(read.samples, pixels);
  }
}

TEST(PngEncoder, RefusesOtherColourTypesAndShortPixels) {
  EXPECT_FALSE(encode_png(1, 1, 3, Bytes{0}));
  EXPECT_FALSE(encode_png(1, 1, 1, Bytes{0}));
  // RGB at 4 x 4 needs 48 bytes, so 47 is one short.
  EXPECT_FALSE(encode_png(4, 4, 2, Bytes(47)));
  EXPECT_TRUE(encode_png(4, 4, 2, Bytes(48)));
  EXPECT_TRUE(encode_png(4, 4, 2, Bytes(60))) << "bytes past the image are ignored";
  EXPECT_FALSE(encode_png(0x40000000, 0x40000000, 6, Bytes(16))) << "a size whose rows overflow";
}

TEST(PngEncoder, ThreadsEncodingTheirFirstImagesAtOnceGetCorrectCrcs) {
  // Sized beforehand so that each thread writes its own element and the vector does not move.
  std::vector<Bytes> results(2);
  // A refused image becomes empty bytes, which then fail the chunk count.
  std::thread first([&] { results[0] = encode_png(3, 3, 2, Bytes(27, 200)).value_or(Bytes{}); });
  std::thread second([&] { results[1] = encode_png(2, 2, 4, Bytes(8, 100)).value_or(Bytes{}); });
  first.join();
  second.join();
  for (const Bytes& png : results) EXPECT_EQ(chunks_of(png).size(), 3u);
}

}  // namespace
}  // namespace tavro::pdf_reader
