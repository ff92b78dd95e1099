#include <gtest/gtest.h>

#include "core/support/utf.hpp"
#include "core/svg/page_svg.hpp"
#include "free_type_face.hpp"
#include "pdf_test_support.hpp"
#include "tools/fixtures/type1_fonts.hpp"

namespace tavro::pdf_reader {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct ShownCase {
  const char* what;
  Bytes program;
  bool type1c;
  std::string codes;        // shown, one byte per code
  std::string encoding;     // the font's /Encoding
  std::string text;         // what the codes show
  std::vector<std::string> glyphs;  // the glyph of the source program each character is drawn in
};

std::vector<ShownCase> shown_cases() {
  return {
      // a and b by the Differences, O and Aacute (a seac) by the program's own encoding.
      {"Type 1", fixtures::type1_program(fixtures::tiny_type1_parts()), false, "ab\xC1O", "<< /Differences [97 /A /B] >>", "ABÁO",
       {"A", "B", "Aacute", "O"}},
      // x by the Differences; A and block (Z in the fallback text encoding) by the program's encoding.
      {"Type1C", fixtures::tiny_type1c_program(), true, "xAZ", "<< /Differences [120 /B] >>", "BAZ", {"B", "A", "block"}},
  };
}

std::string page_text(const Page& page) {
  std::string text;
  for (const Primitive& primitive : page.primitives) {
    if (const auto* shown = std::get_if<Text>(&primitive)) text += shown->text;
  }
  return text;
}

// The text shows through an OpenType font whose glyph for each character has the outline of the glyph
// the code names in the embedded program (both as FreeType reads them).
TEST(SimpleType1Font, TextShowsThroughTheGlyphsEachCodeNames) {
  for (const ShownCase& shown : shown_cases()) {
    SCOPED_TRACE(shown.what);
    const Page page = testing::read_document(
        fixtures::simple_type1_font_pdf(shown.program, shown.type1c, shown.codes, shown.encoding)).pages.at(0);
    ASSERT_EQ(page.resources.size(), 1u);
    const Resource& font = page.resources[0];
    EXPECT_EQ(font.mime, "font/otf");
    EXPECT_TRUE(font.name.starts_with("/Resources/Fonts/Planta-") && font.name.ends_with(".otf")) << font.name;
    ASSERT_EQ(page.primitives.size(), 1u);
    const Text& text = std::get<Text>(page.primitives[0]);
    EXPECT_EQ(text.text, shown.text);
    EXPECT_EQ(text.font_uri, font.name);
    EXPECT_NE(page_to_svg(page, false).find("@font-face"), std::string::npos);
    EXPECT_TRUE(testing::font_sanitizes(font.data.vector(), font.name));

    const testing::FreeTypeFace source(shown.program), rebuilt(font.data.vector());
    ASSERT_TRUE(source.loaded());
    ASSERT_TRUE(rebuilt.loaded());
    const std::u32string characters = utf8_to_code_points(shown.text);
    ASSERT_EQ(characters.size(), shown.glyphs.size());
    for (std::size_t i = 0; i < characters.size(); ++i) {
      SCOPED_TRACE(shown.glyphs[i]);
      const unsigned glyph = rebuilt.glyph(characters[i]);
      ASSERT_NE(glyph, 0u);
      const auto outline = rebuilt.outline(glyph);
      EXPECT_FALSE(outline.empty());
      EXPECT_EQ(outline, source.outline(source.glyph_named(shown.glyphs[i])));
    }
  }
}

TEST(SimpleType1Font, ABaseEncodingStandsInForTheProgramsOwn) {
  // WinAnsi's 193 is Aacute too, but 79 O and 65 A come by their characters; 97 is "a", which it lacks.
  const Bytes pdf = fixtures::simple_type1_font_pdf(fixtures::type1_program(fixtures::tiny_type1_parts()), false,
                                                   "AaO", "/WinAnsiEncoding");
  const Page page = testing::read_document(pdf).pages.at(0);
  ASSERT_EQ(page.resources.size(), 1u);
  const testing::FreeTypeFace rebuilt(page.resources[0].data.vector());
  EXPECT_NE(rebuilt.glyph(U'A'), 0u);
  EXPECT_NE(rebuilt.glyph(U'O'), 0u);
  EXPECT_EQ(rebuilt.glyph(U'a'), 0u);
}

}  // namespace
}  // namespace tavro::pdf_reader
