#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "free_type_face.hpp"
#include "pdf_test_support.hpp"

namespace tavro::pdf_reader {
namespace {

using fixtures::PdfFileBuilder;

// A page showing "iW" in a simple TrueType font of that base name whose codes are all 600 wide, its
// descriptor holding the entries given (a non-symbolic serif font by its flags unless they are given).
Page page_in_font(const std::string& base_font, const std::string& descriptor_entries = "/Flags 34") {
  PdfFileBuilder builder;
  builder.add("<< /Type /Catalog /Pages 2 0 R >>");
  builder.add("<< /Type /Pages /Kids [3 0 R] /MediaBox [0 0 200 100] >>");
  builder.add("<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>");
  builder.add_stream("", "BT /F1 20 Tf 10 50 Td (iW) Tj ET");
  std::string widths;
  for (int c = 32; c < 128; ++c) widths += "600 ";
  builder.add("<< /Type /Font /Subtype /TrueType /BaseFont /" + base_font +
              " /Encoding /WinAnsiEncoding /FirstChar 32 /LastChar 127 /Widths [" + widths +
              "] /FontDescriptor 6 0 R >>");
  builder.add("<< /Type /FontDescriptor /FontName /" + base_font + " " + descriptor_entries + " >>");
  builder.set_trailer("/Root 1 0 R");
  return testing::read_document(builder.build()).pages.at(0);
}

const Text& only_text(const Page& page) {
  EXPECT_EQ(page.primitives.size(), 1u);
  return get_unboxed<Text>(page.primitives.at(0));
}

// The width of a glyph's ink in font units.
long ink_width(const testing::FreeTypeFace& face, unsigned glyph) {
  const auto points = face.outline(glyph);
  if (points.empty()) return 0;
  const auto [least, most] = std::minmax_element(points.begin(), points.end(),
                                                 [](const auto& a, const auto& b) { return a[0] < b[0]; });
  return (*most)[0] - (*least)[0];
}

// A font the file does not embed stands in as a system font whose every glyph is stretched across to
// the file's width: a narrow "i" widened, a wide "W" narrowed, each within its 600 units.
TEST(FittedSubstitute, GlyphsOfAFontNotEmbeddedFillTheFilesWidths) {
  const Page page = page_in_font("SimSun-ExtB");
  const Text& text = only_text(page);
  EXPECT_EQ(text.font_family, "'SimSun', serif");
  ASSERT_EQ(page.resources.size(), 1u);
  const Resource& font = page.resources[0];
  EXPECT_EQ(text.font_uri, font.name);
  EXPECT_TRUE(testing::font_sanitizes(font.data.vector(), font.name));
  const testing::FreeTypeFace face(font.data.vector());
  ASSERT_TRUE(face.loaded());
  for (const char32_t c : {U'i', U'W'}) {
    SCOPED_TRACE(static_cast<char>(c));
    const unsigned glyph = face.glyph(c);
    ASSERT_NE(glyph, 0u);
    EXPECT_EQ(face.advance(glyph), 600);
    EXPECT_GT(ink_width(face, glyph), 400);
    EXPECT_LT(ink_width(face, glyph), 620);
  }
}

// Standard fonts are drawn by readers in faces of their own widths, and a font whose program is embedded
// (even unusable) is not replaced: neither gets a stand-in.
TEST(FittedSubstitute, StandardAndEmbeddedFontsGetNone) {
  for (const char* base_font : {"Arial", "Arial-BoldMT", "TimesNewRomanPSMT", "Helvetica", "CourierNew"}) {
    const Page page = page_in_font(base_font);
    EXPECT_TRUE(page.resources.empty()) << base_font;
    EXPECT_EQ(only_text(page).font_uri, "") << base_font;
  }
  const Page page = page_in_font("SimSun-ExtB", "/Flags 34 /FontFile2 7 0 R");
  EXPECT_TRUE(page.resources.empty());
}

// The outline points of the stand-in's "W".
std::vector<std::array<long, 3>> outline_of_w(const Page& page) {
  if (page.resources.size() != 1) return {};
  const testing::FreeTypeFace face(page.resources[0].data.vector());
  return face.outline(face.glyph(U'W'));
}

// Bold and italic, from the flags (force bold, italic), the weight, the angle or the name, pick the
// system's bold or italic face: the stand-in's glyphs are not the regular ones.
TEST(FittedSubstitute, BoldAndItalicComeFromTheDescriptorAndTheName) {
  const auto regular = outline_of_w(page_in_font("Frutiger"));
  ASSERT_FALSE(regular.empty());
  const std::pair<std::string, std::string> styled[] = {
      {"Frutiger", "/Flags 262178"},       {"Frutiger", "/Flags 34 /FontWeight 700"},
      {"Frutiger-Bold", "/Flags 34"},      {"Frutiger", "/Flags 98"},
      {"Frutiger", "/Flags 34 /ItalicAngle -12"}, {"Frutiger-Oblique", "/Flags 34"},
  };
  for (const auto& [name, entries] : styled) {
    const auto outline = outline_of_w(page_in_font(name, entries));
    EXPECT_FALSE(outline.empty()) << name << " " << entries;
    EXPECT_NE(outline, regular) << name << " " << entries;
  }
  EXPECT_EQ(outline_of_w(page_in_font("Frutiger", "/Flags 34 /FontWeight 400")), regular);
}

}  // namespace
}  // namespace tavro::pdf_reader
