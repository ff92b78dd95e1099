#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/support/sfnt_tables.hpp"
#include "pdf-reader/tests/free_type_face.hpp"
#include "pdf-reader/tests/pdf_test_support.hpp"
#include "pdf/builder/truetype_subset.hpp"
#include "tools/fixtures/ci_requirement.hpp"

namespace tavro::pdf {
namespace {

using pdf_reader::testing::FreeTypeFace;

std::vector<std::uint8_t> read_font(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

bool has_table(const std::vector<std::uint8_t>& program, std::string_view tag) {
  const auto tables = read_sfnt_tables(program);
  return tables && std::any_of(tables->begin(), tables->end(), [&](const SfntTable& t) { return t.is(tag); });
}

// The glyphs shown keep their outlines (a composite's parts with it), every other glyph is empty at
// its own index and of no advance, the layout tables go, and the program passes the sanitizer web
// views load fonts with.
TEST(TrueTypeSubset, KeepsTheOutlinesOfTheGlyphsShownAtTheirIndices) {
  const auto program = read_font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  if (program.empty()) SKIP_OR_FAIL_UNDER_CI("DejaVu Sans is not installed");
  const FreeTypeFace whole(program);
  ASSERT_TRUE(whole.loaded());
  // "ç" is drawn from "c" and the cedilla, which the text does not show.
  const std::vector<std::uint16_t> shown = {static_cast<std::uint16_t>(whole.glyph(U'A')),
                                            static_cast<std::uint16_t>(whole.glyph(U'ç'))};
  const unsigned unused = whole.glyph(U'B');

  const auto subset = subset_truetype(program, shown);
  ASSERT_TRUE(subset);
  EXPECT_LT(subset->size(), program.size() / 4);
  EXPECT_TRUE(pdf_reader::testing::font_sanitizes(*subset, "the subset"));
  EXPECT_TRUE(has_table(program, "GPOS"));
  EXPECT_FALSE(has_table(*subset, "GPOS"));
  const FreeTypeFace part(*subset);
  ASSERT_TRUE(part.loaded());
  EXPECT_EQ(part.glyph_count(), whole.glyph_count());
  for (const std::uint16_t glyph : shown) {
    EXPECT_FALSE(whole.outline(glyph).empty());
    EXPECT_EQ(part.outline(glyph), whole.outline(glyph)) << "glyph " << glyph;
    EXPECT_EQ(part.advance(glyph), whole.advance(glyph)) << "glyph " << glyph;
  }
  EXPECT_FALSE(whole.outline(unused).empty());
  EXPECT_TRUE(part.outline(unused).empty());
  EXPECT_GT(whole.advance(unused), 0);
  EXPECT_EQ(part.advance(unused), 0);
}

// A font whose last glyphs share the advance of the last full metric (a monospaced one) keeps that
// advance for them when the glyph holding it is not shown.
TEST(TrueTypeSubset, GlyphsSharingTheLastAdvanceKeepIt) {
  const auto program = read_font("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
  if (program.empty()) SKIP_OR_FAIL_UNDER_CI("DejaVu Sans Mono is not installed");
  const FreeTypeFace whole(program);
  ASSERT_TRUE(whole.loaded());
  const std::vector<std::uint16_t> shown = {static_cast<std::uint16_t>(whole.glyph(U'A'))};
  const auto subset = subset_truetype(program, shown);
  ASSERT_TRUE(subset);
  const FreeTypeFace part(*subset);
  ASSERT_TRUE(part.loaded());
  EXPECT_GT(whole.advance(shown[0]), 0);
  EXPECT_EQ(part.advance(shown[0]), whole.advance(shown[0]));
}

// Programs without readable TrueType outlines are not subset (they are embedded whole).
TEST(TrueTypeSubset, ProgramsWithoutReadableOutlinesAreLeftWhole) {
  const auto program = read_font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  if (program.empty()) SKIP_OR_FAIL_UNDER_CI("DejaVu Sans is not installed");
  const auto tables = *read_sfnt_tables(program);
  const auto loca = std::find_if(tables.begin(), tables.end(), [](const SfntTable& t) { return t.is("loca"); });
  ASSERT_NE(loca, tables.end());
  std::vector<std::uint8_t> backwards = program;  // a glyph that starts before the one before it
  const std::size_t at = static_cast<std::size_t>(loca->bytes.data() - program.data()) + 4 * 40;
  std::fill_n(backwards.begin() + at, 4, 0xFF);
  std::vector<std::uint8_t> cut(program.begin(), program.begin() + program.size() / 2);
  const std::vector<std::vector<std::uint8_t>> cases = {{}, {0, 1, 0, 0}, backwards, cut};
  const std::vector<std::uint16_t> glyphs = {36};
  for (const auto& damaged : cases) EXPECT_FALSE(subset_truetype(damaged, glyphs)) << damaged.size();
}

}  // namespace
}  // namespace tavro::pdf
