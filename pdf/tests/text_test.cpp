#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <numbers>

#include <gtest/gtest.h>

#include "content_of.hpp"
#include "pdf/text.hpp"
#include "pdf/win_ansi.hpp"
#include "tools/fixtures/ci_requirement.hpp"

namespace tavro::pdf {
namespace {

using testing::content_of;

Text text_at(std::string content, double x = 100, double y = 100, double size = 12) {
  Text text;
  text.text = std::move(content);
  text.font_family = "Arial";
  text.x = x;
  text.y = y;
  text.font_size = size;
  text.fill = {0, 0, 0, 1};
  return text;
}

TEST(PdfText, FamilyNamesPickTheStandardFont) {
  const std::pair<const char*, const char*> cases[] = {
      {"Arial", "Helvetica"},
      {"Arial Black", "Helvetica-Bold"},
      {"Segoe UI Italic", "Helvetica-Oblique"},
      {"Segoe UI Semibold Italic", "Helvetica-BoldOblique"},
      {"Times New Roman", "Times-Roman"},
      {"TIMES NEW ROMAN BOLD ITALIC", "Times-BoldItalic"},
      {"Georgia Bold", "Helvetica-Bold"},
      {"Courier New Bold", "Courier"},
      {"DejaVu Sans Mono", "Courier"},
      {"Consolas", "Helvetica"},
      {"sans-serif", "Helvetica"},
      {"Microsoft Sans Serif", "Helvetica"},
      {"Arial Narrow, sans-serif", "Helvetica"},
      {"MS Reference Sans Serif Bold", "Helvetica-Bold"},
      {"serif", "Times-Roman"},
      {"Liberation Serif Italic", "Times-Italic"},
      {"Garamond, serif", "Times-Roman"},
      {"monospace", "Courier"},
      {"", "Helvetica"},
  };
  for (const auto& [family, font] : cases) {
    SCOPED_TRACE(family);
    EXPECT_EQ(builtin_font_name(builtin_font_for_family(family)), font);
  }
}

TEST(PdfText, TextRunsGiveTheirOperatorSequences) {
  Text rotated = text_at("A");
  rotated.rotation = std::numbers::pi / 2;
  Text nearly_unrotated = text_at("A");
  nearly_unrotated.rotation = 1e-7;
  Text red = text_at("A");
  red.fill = {1, 0, 0, 1};
  const std::pair<Text, std::string> cases[] = {
      {text_at("A"), "0 0 0 rg\nBT\n/F1 9 Tf\n75 675 Td\n<41> Tj\nET\n"},
      {text_at("A", 100, 100, 0.1), "0 0 0 rg\nBT\n/F1 0.1 Tf\n75 675 Td\n<41> Tj\nET\n"},
      {nearly_unrotated, "0 0 0 rg\nBT\n/F1 9 Tf\n75 675 Td\n<41> Tj\nET\n"},
      {rotated, "0 0 0 rg\nBT\n/F1 9 Tf\n0 -1 1 0 75 675 Tm\n<41> Tj\nET\n"},
      {red, "1 0 0 rg\nBT\n/F1 9 Tf\n75 675 Td\n<41> Tj\nET\n"},
      {text_at("ação"), "0 0 0 rg\nBT\n/F1 9 Tf\n75 675 Td\n<61E7E36F> Tj\nET\n"},
      {text_at("\u20ac"), "0 0 0 rg\nBT\n/F1 9 Tf\n75 675 Td\n<80> Tj\nET\n"},
      {text_at("\u6f22\u5b57"), "0 0 0 rg\nBT\n/F1 9 Tf\n75 675 Td\n<> Tj\nET\n"},
      {text_at(""), ""},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text.text);
    EXPECT_EQ(content_of(text), expected);
  }
}

TEST(PdfText, GroupTransformScalesTurnsAndPlacesTheText) {
  // A quarter turn clockwise on the sheet (y downward) and a scale of 2.
  const Group group{{text_at("A", 10, 0, 12)}, Matrix{0, 2, -2, 0, 100, 100}};
  EXPECT_EQ(content_of(group), "0 0 0 rg\nBT\n/F1 18 Tf\n0 -1 1 0 75 660 Tm\n<41> Tj\nET\n");
}

Text under(Matrix matrix) {
  Text text = text_at("A", 100, 100, 12);
  text.matrix = matrix;
  return text;
}

// The matrix goes to Tm with its scale taken into the font size, b and c turned for the page's upward
// y; axes that collapse, overflow or squeeze the text to a hairline draw nothing.
TEST(PdfText, TextMatricesGoWholeToTheTextMatrix) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  const std::pair<Matrix, std::string> cases[] = {
      {{2, 0, 0, 2, 0, 0}, "/F1 18 Tf\n150 600 Td\n"},
      {{-1, 0, 0, 1, 200, 0}, "/F1 9 Tf\n-1 0 0 1 75 675 Tm\n"},
      {{1, 0, 0, -1, 0, 200}, "/F1 9 Tf\n1 0 0 -1 75 675 Tm\n"},
      {{1, 0, -0.5, 1, 50, 0}, "/F1 9 Tf\n1 0 0.5 1 75 675 Tm\n"},
      {{0.5, 0, 0, 2, 50, -100}, "/F1 9 Tf\n0.5 0 0 2 75 675 Tm\n"},
      {{0, 1, -1, 0, 200, 0}, "/F1 9 Tf\n0 -1 1 0 75 675 Tm\n"},
      // Tiny axes keep their shape at the least font size.
      {{1e-3, 0, 5e-4, 1e-3, 0, 0}, "/F1 0.1 Tf\n1 0 -0.5 1 0.112 749.925 Tm\n"},
      {{0, 0, 0, 0, 0, 0}, ""},
      {{1e-5, 0, 0, 1, 0, 0}, ""},
      {{1e200, 0, 0, 1e200, 0, 0}, ""},
      {{kNaN, 0, 0, 1, 0, 0}, ""},
  };
  for (const auto& [matrix, expected] : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::vector{matrix.a, matrix.b, matrix.c, matrix.d}));
    const std::string content = content_of(under(matrix));
    EXPECT_EQ(content, expected.empty() ? "" : "0 0 0 rg\nBT\n" + expected + "<41> Tj\nET\n");
  }
}

TEST(PdfText, TranslucentTextKeepsItsOpacityToItself) {
  Text faint = text_at("A");
  faint.fill.a = 0.5f;
  Text invisible = text_at("A");
  invisible.fill.a = 0;
  const auto drawn = testing::draw_one(Group{{faint, invisible}, Matrix{}});
  EXPECT_EQ(drawn.content,
            "q\n/GS1 gs\n0 0 0 rg\nBT\n/F1 9 Tf\n75 675 Td\n<41> Tj\nET\nQ\n"
            "q\n/GS2 gs\n0 0 0 rg\nBT\n/F1 9 Tf\n75 675 Td\n<41> Tj\nET\nQ\n");
  ASSERT_EQ(drawn.resources.alpha_states().size(), 2u);
  EXPECT_EQ(drawn.resources.alpha_states()[1], (std::pair{0.0f, 1.0f}));
}

TEST(PdfText, EachStandardFontIsMadeOnce) {
  Text bold = text_at("B");
  bold.font_family = "Arial Bold";
  const auto drawn = testing::draw_one(Group{{text_at("A"), bold, text_at("C")}, Matrix{}});
  EXPECT_EQ(drawn.resources.builtin_fonts(), (std::vector<std::string>{"Helvetica", "Helvetica-Bold"}));
}

Text placed(std::string content, std::vector<std::optional<double>> advances) {
  Text text = text_at(std::move(content));
  text.advances = std::move(advances);
  return text;
}

// A standard font takes a text's advances as the widths of the codes it has not shown yet. A text whose
// advances lie within a twentieth of an em of a font's widths joins that font and moves its glyphs the
// rest of the way (a space may differ more); one further off gets a font of its own; a text with some
// advances missing, or with one that is not a number, keeps the standard font's own widths. A text
// without advances takes those of the system's font of its family (DejaVu Sans: A is 68.4 hundredths,
// near the first font's 70).
TEST(PdfText, StandardFontsTakeTheTextsAdvancesAsTheirWidths) {
  auto drawn = testing::draw_one(Group{{placed("AVA", {70, 60, 70}), placed("VA", {62, 68}), placed("AV", {50, 50}),
                                        placed("A V", {70, 300, 60}), placed("AV", {70}), text_at("A"),
                                        placed("A", {std::numeric_limits<double>::quiet_NaN()})},
                                       Matrix{}});
  const std::string start = "0 0 0 rg\nBT\n";
  EXPECT_EQ(drawn.content, start + "/F1 9 Tf\n75 675 Td\n<415641> Tj\nET\n" +                //
                               start + "/F1 9 Tf\n75 675 Td\n[<56> -20 <41>] TJ\nET\n" +      //
                               start + "/F2 9 Tf\n75 675 Td\n<4156> Tj\nET\n" +               //
                               start + "/F1 9 Tf\n75 675 Td\n<412056> Tj\nET\n" +             //
                               start + "/F3 9 Tf\n75 675 Td\n<4156> Tj\nET\n" +               //
                               start + "/F1 9 Tf\n75 675 Td\n<41> Tj\nET\n" +                 //
                               start + "/F3 9 Tf\n75 675 Td\n<41> Tj\nET\n");
  DocumentResources& resources = drawn.resources;
  ASSERT_NE(resources.fitted_widths(FontId{0}), nullptr);
  EXPECT_EQ(*resources.fitted_widths(FontId{0}),
            (std::map<std::uint8_t, double>{{' ', 3000}, {'A', 700}, {'V', 600}}));
  EXPECT_EQ(*resources.fitted_widths(FontId{1}), (std::map<std::uint8_t, double>{{'A', 500}, {'V', 500}}));
  EXPECT_EQ(resources.fitted_widths(FontId{2}), nullptr);
  EXPECT_EQ(resources.builtin_fonts(), (std::vector<std::string>{"Helvetica", "Helvetica", "Helvetica"}));
}

// A standard font has a few fitted fonts at most; the texts none of them takes go to the first, which
// moves their glyphs all the way to their advances.
TEST(PdfText, FittedFontsAreFewAndTheFirstTakesTheRest) {
  Group texts{{}, Matrix{}};
  for (int i = 1; i <= 10; ++i) texts.children.push_back(placed("AA", {10.0 * i, 10.0 * i}));
  const auto drawn = testing::draw_one(texts);
  EXPECT_EQ(drawn.resources.font_count(), 8u);
  EXPECT_NE(drawn.content.find("/F1 9 Tf\n75 675 Td\n[<41> -900 <41>] TJ"), std::string::npos) << drawn.content;
}

TEST(PdfText, WinAnsiCoversLatinAndTheHighPunctuation) {
  // The codes shown, whatever moves lie between them.
  const auto shown = [](std::string text) {
    const std::string content = content_of(text_at(std::move(text)));
    std::string codes = "<";
    bool inside = false;
    for (const char c : content.substr(content.find("Td\n"))) {
      if (c == '<' || c == '>') inside = c == '<';
      else if (inside) codes += c;
    }
    return codes + ">";
  };
  EXPECT_EQ(shown("Œ‘’“”–—…™ÿ"), "<8C9192939496978599FF>");
  EXPECT_EQ(shown("a\tb\x7f" "c"), "<616263>");  // control characters have no code
  EXPECT_FALSE(win_ansi_code(0x81));
  EXPECT_FALSE(win_ansi_code(0x1F600));
  EXPECT_EQ(shown("\xff\xfe"), "<>");  // invalid UTF-8 decodes to U+FFFD, which has none
}

}  // namespace
}  // namespace tavro::pdf

namespace tavro::pdf {
namespace {

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::vector<std::uint8_t> file_bytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

Text in_font(std::string content, std::string uri) {
  Text text;
  text.text = std::move(content);
  text.font_family = "Times New Roman";
  text.font_uri = std::move(uri);
  text.x = 100;
  text.y = 100;
  text.font_size = 12;
  text.fill = {0, 0, 0, 1};
  return text;
}

struct FontsDrawn {
  std::string content;
  DocumentResources resources;
  PdfFontCache fonts;
};

std::unique_ptr<FontsDrawn> draw_texts(const std::vector<Primitive>& texts, std::vector<Resource> resources) {
  auto drawn = std::make_unique<FontsDrawn>();
  PageLayer layer(drawn->resources);
  Page sheet;
  sheet.height = 1000;
  sheet.resources = std::move(resources);
  sheet.primitives = texts;
  PdfImageCache images;
  EXPECT_TRUE(page_content_to_pdf(sheet, layer, drawn->fonts, images));
  drawn->content = layer.content();
  return drawn;
}

TEST(PdfEmbeddedText, SheetFontIsEmbeddedOnceAndAddressedByGlyph) {
  const auto program = file_bytes(kDejaVu);
  if (program.empty()) SKIP_OR_FAIL_UNDER_CI("DejaVu Sans is not installed");
  const auto drawn = draw_texts({in_font("A", "Fonts/dejavu.odttf"), in_font("AB\u6f22", "Fonts/dejavu.odttf")},
                                {{"Fonts/dejavu.odttf", SharedBytes(program), "application/vnd.ms-package.obfuscated-opentype",
                                  ResourceKind::Font}});
  EXPECT_EQ(drawn->resources.font_count(), 1u);
  ASSERT_NE(drawn->resources.embedded(FontId{0}), nullptr);
  // DejaVu Sans: A is glyph 36, B glyph 37; the ideograph has no glyph and is left out.
  EXPECT_EQ(drawn->content,
            "0 0 0 rg\nBT\n/F1 9 Tf\n75 675 Td\n<0024> Tj\nET\n0 0 0 rg\nBT\n/F1 9 Tf\n75 675 Td\n<00240025> Tj\nET\n");
}

// After each glyph the next moves from the font's own advance to the text's, by the glyph's width less
// ten times the advance in hundredths (DejaVu Sans: A is 1401/2048 em wide, B 1405/2048); a character
// without a glyph still moves the next. A standard font without an advance for every character keeps
// its own widths.
TEST(PdfEmbeddedText, GlyphsArePlacedAtTheTextsAdvances) {
  const auto program = file_bytes(kDejaVu);
  if (program.empty()) SKIP_OR_FAIL_UNDER_CI("DejaVu Sans is not installed");
  Text text = in_font("AB\u6f22A", "Fonts/dejavu.ttf");
  text.advances = {70, 60, 50};
  Text unplaced = text;
  unplaced.advances = {std::nullopt, 68.6035};
  Text standard = text;
  standard.font_uri.clear();
  const auto drawn = draw_texts({text, unplaced, standard},
                                {{"Fonts/dejavu.ttf", SharedBytes(program), "font/ttf", ResourceKind::Font}});
  EXPECT_EQ(drawn->content,
            "0 0 0 rg\nBT\n/F1 9 Tf\n75 675 Td\n[<0024> -15.918 <0025> -413.965 <0024>] TJ\nET\n"
            "0 0 0 rg\nBT\n/F1 9 Tf\n75 675 Td\n<002400250024> Tj\nET\n"
            "0 0 0 rg\nBT\n/F2 9 Tf\n75 675 Td\n<414241> Tj\nET\n");
}

TEST(PdfEmbeddedText, UnusableOrMissingFontsFallBackToTheStandardFont) {
  const auto drawn = draw_texts({in_font("A", "Fonts/broken.ttf"), in_font("B", "Fonts/broken.ttf"),
                                 in_font("C", "Fonts/absent.ttf"), in_font("D", "Fonts/empty.ttf")},
                                {{"Fonts/broken.ttf", SharedBytes(std::vector<std::uint8_t>(64, 7)), "font/ttf",
                                  ResourceKind::Font},
                                 {"Fonts/empty.ttf", SharedBytes(), "font/ttf", ResourceKind::Font}});
  EXPECT_EQ(drawn->resources.builtin_fonts(), (std::vector<std::string>{"Times-Roman"}));
  EXPECT_EQ(drawn->resources.font_count(), 1u);
  // The broken program was tried once and remembered; absent and empty data are never tried.
  ASSERT_EQ(drawn->fonts.embedded.size(), 1u);
  EXPECT_FALSE(drawn->fonts.embedded.at("Fonts/broken.ttf"));
}

}  // namespace
}  // namespace tavro::pdf
