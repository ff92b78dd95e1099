/*
 * Deflates one text in pieces of several sizes and holds the result to what deflate_raw gives for
 * the whole at level 6. A part comes from PackageArchive::start_part, takes its text through
 * append in order, and gives an entry with data, checksum, size and method at finish.
 */
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "converter/package_archive.hpp"
#include "core/zip/zip_crc.hpp"

namespace tavro::converter {
namespace {

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Markup-like text of a few megabytes: repeats far apart and a little noise, so that blocks and matches
// cross the pieces' edges.
std::string sample_text() {
  std::string text;
  for (int i = 0; text.size() < (3u << 20); ++i) {
    // Lines run to about 74 characters, so some 42,500 turns reach three megabytes and i * 7919
    // stays near 337 million, within an int.
    text += "  <Path Stroke=\"#000000\" StrokeThickness=\"0.5\" Data=\"M " + std::to_string(i * 7919 % 100003) +
            ",0 L 1," + std::to_string(i % 977) + "\"/>\n";
  }
  return text;
}

TEST(DeflatedPart, PiecesOfAnySizeDeflateToTheBytesOfTheWhole) {
  const std::string text = sample_text();
  const auto whole = deflate_raw(bytes_of(text), 6);
  ASSERT_TRUE(whole);
  for (const std::size_t piece : {std::size_t{1} << 30, std::size_t{1} << 20, std::size_t{65537}, std::size_t{1}}) {
    DeflatedPart part = PackageArchive::start_part();
    // Single bytes are tried on the first 5000 characters, which keeps that case to 5000 appends
    // instead of over three million; its expected stream must then be deflated from the same
    // prefix.
    const std::string_view rest = piece == 1 ? std::string_view(text).substr(0, 5000) : text;
    for (std::size_t at = 0; at < rest.size(); at += piece) part.append(rest.substr(at, piece));
    auto entry = part.finish();
    ASSERT_TRUE(entry) << piece;
    const auto expected = piece == 1 ? deflate_raw(bytes_of(rest), 6).value() : *whole;
    EXPECT_EQ(entry->data, expected) << "pieces of " << piece;
    EXPECT_EQ(entry->crc, zip_crc32(bytes_of(rest))) << piece;
    EXPECT_EQ(entry->size, rest.size()) << piece;
    EXPECT_EQ(entry->method, 8);
  }
}

TEST(DeflatedPart, NothingAppendedIsAnEmptyDeflateStream) {
  auto entry = PackageArchive::start_part().finish();
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->data, deflate_raw({}, 6).value());
  EXPECT_EQ(entry->size, 0u);
}

}  // namespace
}  // namespace tavro::converter
