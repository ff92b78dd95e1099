#include <gtest/gtest.h>

#include "core/model/primitive_walk.hpp"
#include "core/support/white_space.hpp"
#include "pdf_test_support.hpp"
#include "tools/fixtures/pdf_text_pages.hpp"

namespace tavro::pdf_reader {
namespace {

using fixtures::PdfFileBuilder;

constexpr double kS = 96.0 / 72;
constexpr double kH = 792 * kS;

// A Helvetica-named simple font whose codes 32 to 127 are 500 wide (space 250), and a Type0 font with
// codes 1 and 2 500 and 1000 wide.
const std::string kFonts =
    "/Font << /F1 5 0 R /F2 6 0 R /Bad 99 0 R /Num 7 >>";

// The texts of the only page, shown with content.
std::vector<Text> texts(const std::string& content, const std::string& resources = kFonts) {
  PdfFileBuilder builder;
  builder.add("<< /Type /Catalog /Pages 2 0 R >>");
  builder.add("<< /Type /Pages /Kids [3 0 R] /MediaBox [0 0 612 792] >>");
  builder.add("<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << " + resources + " >> >>");
  builder.add_stream("", content);
  std::string widths;
  for (int c = 32; c < 128; ++c) widths += c == 32 ? "250 " : "500 ";
  builder.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /Widths [" + widths + "] >>");
  builder.add("<< /Type /Font /Subtype /Type0 /BaseFont /Cid /DescendantFonts [<< /W [1 [500 1000]] >>] >>");
  builder.set_trailer("/Root 1 0 R");
  const Document document = testing::read_document(builder.build());
  std::vector<Text> out;
  for (const Primitive& p : document.pages.at(0).primitives) {
    if (const auto* text = get_if_unboxed<Text>(&p)) out.push_back(*text);
  }
  return out;
}

// The page x of a text's origin, in points.
double x_of(const Text& t) { return t.matrix.e / kS; }

TEST(TextShowing, PrimitiveFieldsAndMatrix) {
  const auto shown = texts("0 0 1 rg /F1 12 Tf BT 100 700 Td 2 Ts (Planta) Tj ET");
  ASSERT_EQ(shown.size(), 1u);
  const Text& t = shown[0];
  EXPECT_EQ(t.text, "Planta");
  EXPECT_EQ(t.font_family, "Helvetica, sans-serif");
  EXPECT_EQ(t.font_uri, "");
  EXPECT_EQ(t.font_size, 12);
  EXPECT_EQ(t.fill, (Color{0, 0, 1, 1}));
  EXPECT_EQ(t.advances, std::vector<std::optional<double>>(6, 50.0));  // 500-unit widths
  EXPECT_NEAR(t.matrix.a, kS, 1e-9);
  EXPECT_NEAR(t.matrix.b, 0, 1e-9);
  EXPECT_NEAR(t.matrix.c, 0, 1e-9);
  EXPECT_NEAR(t.matrix.d, kS, 1e-9);
  EXPECT_NEAR(t.matrix.e, 100 * kS, 1e-9);
  EXPECT_NEAR(t.matrix.f, kH - 702 * kS, 1e-9);

  const auto turned = texts("/F1 10 Tf BT 0 1 -1 0 300 400 Tm 50 Tz (A) Tj ET");
  ASSERT_EQ(turned.size(), 1u);
  const Matrix& m = turned[0].matrix;
  EXPECT_NEAR(m.a, 0, 1e-9);
  EXPECT_NEAR(m.b, -0.5 * kS, 1e-9);
  EXPECT_NEAR(m.c, kS, 1e-9);
  EXPECT_NEAR(m.d, 0, 1e-9);
}

TEST(TextShowing, AdvancesWithWidthsSpacingAndScaling) {
  // a, space, b: W = 500 + 250 + 500; Tc 1 for three codes, Tw 2 for the space, Tz 50.
  const auto shown = texts("/F1 10 Tf 1 Tc 2 Tw 50 Tz BT 100 700 Td (a b) Tj 0 g (c) Tj ET");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NEAR(x_of(shown[1]) - x_of(shown[0]), (12.5 + 3 + 2) * 0.5, 1e-9);

  // Two-byte codes 1 and 2, then a lone byte 32 (default width 1000, no word spacing). Without
  // ToUnicode nothing shows, but the position moves.
  const auto cid = texts("/F2 10 Tf 5 Tw BT <0001000220> Tj /F1 10 Tf (x) Tj ET");
  ASSERT_EQ(cid.size(), 1u);
  EXPECT_NEAR(x_of(cid[0]), (500 + 1000 + 1000) / 100.0, 1e-9);
}

// Advances in hundredths of the text size, before horizontal scaling (the matrix carries it).
TEST(TextShowing, EachCharacterAdvancesAsTheWidthsSay) {
  using A = std::vector<std::optional<double>>;
  const auto near = [](const A& got, const A& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i].value_or(-1), expected[i].value_or(-1), 1e-9) << i;
  };
  const auto spaced = texts("/F1 10 Tf 1 Tc 2 Tw 50 Tz BT (a b) Tj ET");
  ASSERT_EQ(spaced.size(), 1u);
  near(spaced[0].advances, {60, 55, 60});  // 5 + Tc 1; 2.5 + Tc 1 + Tw 2
  // A kern between the strings of an array joins the advance before it.
  const auto kerned = texts("/F1 10 Tf BT [(ab) -100 (c)] TJ ET");
  ASSERT_EQ(kerned.size(), 1u);
  EXPECT_EQ(kerned[0].text, "abc");
  near(kerned[0].advances, {50, 60, 50});
  // Codes without text pass their move to the character before them, or place the text after them.
  const auto cid = texts("/F2 10 Tf BT <0002> Tj /F1 10 Tf (x) Tj ET");
  ASSERT_EQ(cid.size(), 1u);
  EXPECT_NEAR(x_of(cid[0]), 10, 1e-9);
  // A font without widths keeps the font's own advances.
  const auto unknown = texts("/Plain 10 Tf BT (ab) Tj ET", "/Font << /Plain << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>");
  ASSERT_EQ(unknown.size(), 1u);
  EXPECT_TRUE(unknown[0].advances.empty());
}

TEST(TextShowing, FallbackWithoutAFont) {
  const auto shown = texts("/Missing 10 Tf BT (\xE9t\xE9) Tj 0 g (x) Tj 0 g /Bad 10 Tf (y) Tj ET 0 g (z) Tj");
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].text, "\u00E9t\u00E9");
  EXPECT_EQ(shown[0].font_family, "sans-serif");
  EXPECT_NEAR(x_of(shown[1]), 15, 1e-9);
  EXPECT_EQ(shown[2].font_family, "sans-serif");  // a reference to nothing
  EXPECT_EQ(shown[3].text, "z");                   // after ET still shown

  const auto before_tf = texts("BT (ab) Tj ET");
  ASSERT_EQ(before_tf.size(), 1u);
  EXPECT_EQ(before_tf[0].font_size, 0);
}

TEST(TextShowing, RenderModesLinesAndTextArrays) {
  const auto modes = texts("/F1 10 Tf BT 3 Tr (a) Tj 7 Tr (b) Tj 1 Tr (c) Tj ET");
  ASSERT_EQ(modes.size(), 1u);
  EXPECT_EQ(modes[0].text, "c");
  EXPECT_NEAR(x_of(modes[0]), 10, 1e-9);

  // TJ: a kern of -500 is a word gap (two texts, B 5 further right); small kerns join a word.
  const auto array = texts("/F1 10 Tf BT [(A) -500 (B)] TJ 0 -20 Td [(Pl) 30 (an) -20 (ta) -333 (nova)] TJ ET");
  ASSERT_EQ(array.size(), 4u);
  EXPECT_EQ(array[0].text, "A");
  EXPECT_NEAR(x_of(array[1]), 5 + 5, 1e-9);
  EXPECT_EQ(array[2].text, "Planta");
  EXPECT_EQ(array[3].text, "nova");
  EXPECT_NEAR(x_of(array[3]), 6 * 5 + (-30 + 20 + 333) / 100.0, 1e-9);

  // ' moves a line down; " sets the spacings first; with too few operands " does nothing at all.
  const auto lines = texts("/F1 10 Tf 12 TL BT 0 100 Td ' (a) Tj (b) ' 3 1 (c) \" 5 (d) \" ET");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NEAR(lines[0].matrix.f, kH - 88 * kS, 1e-9);
  EXPECT_NEAR(lines[1].matrix.f, kH - 76 * kS, 1e-9);
  EXPECT_NEAR(x_of(lines[2]), 0, 1e-9);
  EXPECT_NEAR(lines[2].matrix.f, kH - 64 * kS, 1e-9);
  const auto td = texts("/F1 10 Tf BT 5 7 TD T* (a) Tj ET");
  ASSERT_EQ(td.size(), 1u);
  EXPECT_NEAR(td[0].matrix.f, kH - 14 * kS, 1e-9);
}

TEST(TextShowing, StringsThatContinueOneAnotherAreOneText) {
  // A kern made by moving the pen between strings (0.05 of the size back) keeps the word whole; a
  // gap of 0.3 of the size, another font, another line or another operator start a new text.
  const auto shown = texts("/F1 10 Tf BT 100 700 Td (v) Tj 4.5 0 Td (arius) Tj (a) Tj ( ) Tj 3 0 Td (semper) Tj "
                           "/F2 10 Tf <00> Tj /F1 10 Tf (x) Tj 0 -12 Td (y) Tj q Q (z) Tj ET");
  std::vector<std::string> words;
  for (const Text& t : shown) words.push_back(t.text);
  EXPECT_EQ(words, (std::vector<std::string>{"variusa ", "semper", "x", "y", "z"}));
  EXPECT_NEAR(x_of(shown[0]), 100, 1e-9);
}

TEST(TextShowing, TextStateOutlivesSavedStates) {
  const auto shown = texts("/F2 10 Tf q /F1 12 Tf Q BT 0.5 g (a) Tj ET");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].font_size, 12);
  EXPECT_EQ(shown[0].font_family, "Helvetica, sans-serif");
  EXPECT_EQ(shown[0].fill, (Color{0.5, 0.5, 0.5, 1}));
}

TEST(TextShowing, WrongOperandsDoNothing) {
  const auto shown = texts("/F1 10 Tf BT 5 Tj [1 2] Tj (a) TJ /N Tc (b) Tj 1 2 3 4 5 Tm 0 g (c) Tj ET");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NEAR(x_of(shown[1]), 5, 1e-9);
}

TEST(TextShowing, KernedWordsOfATypesetPageComeOutWhole) {
  const Document document = testing::read_document(fixtures::pdf_text_pages(2));
  const std::string text = page_text(document.pages.at(1), WalkOptions{.hidden_too = true});
  const auto words = split_at_white_space(text);
  ASSERT_EQ(words.size(), 46u * 11);
  // Page 1 starts at word 7 of the list; its lines go through the fonts with Differences (lines 0
  // and 2) and the one with ToUnicode (line 1).
  EXPECT_EQ(words[0], "cota");
  EXPECT_EQ(words[5], "fundação");
  EXPECT_EQ(words[11 + 2], "fundação");
  EXPECT_EQ(words[11 + 5], "alçado");
  EXPECT_EQ(words[22 + 0], "cobertura");
  EXPECT_EQ(words[22 + 1], "planta");
  EXPECT_EQ(words[22 + 2], "alçado");
}

}  // namespace
}  // namespace tavro::pdf_reader
