/*
 * Checks how font data becomes text, family names and widths, first by calling the parsing helpers
 * on literal strings and bytes, then by loading whole fonts from small object bodies. The loading
 * tests pass those bodies to font_from, which loads the first as the font, and text_of turns codes
 * into one string to compare. Map sizes are checked beside single entries, so a mapping that
 * should have been dropped fails a test just as a missing one does. No state passes from one test
 * to the next.
 */
#include <tuple>

#include <gtest/gtest.h>

#include "pdf-reader/content_stream/text_state.hpp"
#include "pdf-reader/fonts/font_family.hpp"
#include "pdf-reader/fonts/glyph_names.hpp"
#include "pdf-reader/fonts/pdf_font.hpp"
#include "pdf-reader/fonts/to_unicode.hpp"
#include "pdf_test_support.hpp"

namespace tavro::pdf_reader {
namespace {

// The span only views the text and owns nothing, so the text must outlive it, as string literals
// do.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

CodeTextMap cmap(std::string_view body) { return parse_to_unicode(bytes_of(body)); }

TEST(ToUnicode, CharacterAndRangeBlocks) {
  // The line break after the % comment matters, since a comment runs to the end of its line and
  // would otherwise swallow <44> and endbfchar. The count before beginbfrange does not limit the
  // block: it says 3, yet six ranges follow and the later ones are expected to map.
  const CodeTextMap map = cmap(
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
      "4 beginbfchar <0003> <0020> <41> <00410042> <42> <E9> % <43> <0043> hidden by the comment\n"
      "<44> <0044> <FFFF1> <0041> endbfchar\n"
      "3 beginbfrange <0010> <0012> <0041> <0020> <0021> [<0061> <0062> <0063>] <0030> <0031> /word\n"
      "<0050> <0051> <D83DDE00> <0060> <0061> <4A> <0070> <006F> <0041> endbfrange endcmap");
  // A range with one destination counts up from it, so 0x10 to 0x12 give A, B, C, and the
  // surrogate pair D83D DE00 gives U+1F600, then U+1F601. A range with an array takes one code per
  // element, so the third element reaches 0x22 although the range ends at 0x21.
  const std::vector<std::pair<std::uint32_t, std::string>> expected{
      {0x03, " "},   {0x41, "AB"},  {0x42, "\u00E9"}, {0x44, "D"},
      {0x10, "A"},   {0x11, "B"},   {0x12, "C"},      {0x20, "a"},      {0x21, "b"},    {0x22, "c"},
      {0x50, "\U0001F600"}, {0x51, "\U0001F601"}, {0x60, "J"}, {0x61, "K"},
  };
  for (const auto& [code, text] : expected) {
    ASSERT_TRUE(map.contains(code)) << code;
    EXPECT_EQ(map.at(code), text) << code;
  }
  EXPECT_FALSE(map.contains(0x43));
  EXPECT_FALSE(map.contains(0xFFFF));  // <FFFF1> is the code FFFF10, beyond two bytes
  EXPECT_FALSE(map.contains(0x30));  // a word destination maps nothing
  EXPECT_FALSE(map.contains(0x70));  // hi below lo
  // Catches stray mappings that the lookups above do not ask about.
  EXPECT_EQ(map.size(), expected.size());
}

TEST(ToUnicode, RangesAreBoundedAndCodesStayWithinSixteenBits) {
  // The range asks for 0x186A0 + 1 = 100001 codes and keeps those from 0 to 0xFFFF.
  const CodeTextMap big = cmap("beginbfrange <00000000> <000186A0> <0041> endbfrange");
  EXPECT_EQ(big.size(), 65536u);
  // A single code of 0x10000 is dropped, while a range crossing the limit is cut there and keeps
  // its lower part.
  const CodeTextMap high = cmap("beginbfchar <00010000> <0041> endbfchar beginbfrange <FFFE> <10002> <0041> endbfrange");
  EXPECT_EQ(high.size(), 2u);  // only FFFE and FFFF
  EXPECT_TRUE(cmap("begincmap endcmap").empty());
}

TEST(ToUnicode, HexStringsAndDestinations) {
  // White space is skipped and an odd last digit is padded with zero: 4, 1, 4 become 0x41 and
  // 0x40.
  EXPECT_EQ(decode_hex_string("4 1\n4"), (std::vector<std::uint8_t>{0x41, 0x40}));
  EXPECT_TRUE(decode_hex_string("zz").empty());
  const std::uint8_t e9[] = {0xE9};
  // One lone byte is taken as the character's code, since there is no second byte to form a UTF-16
  // unit.
  EXPECT_EQ(decode_cmap_text(e9), "\u00E9");
  // A high surrogate with no low one, then half a unit: the whole destination gives one
  // replacement character, not two.
  const std::uint8_t lone_surrogate[] = {0xD8, 0x3D, 0x00};
  EXPECT_EQ(decode_cmap_text(lone_surrogate), "\uFFFD");
  EXPECT_EQ(decode_cmap_text({}), "");
}

TEST(GlyphNames, NamesOfTheLatinEncodingsAndTheFallbackRules) {
  // A name that cannot be resolved gives a space, not an empty result. That includes a surrogate
  // (uniD800) and a sign among the digits (uni+041), which a lenient number parser might accept.
  const std::vector<std::pair<std::string_view, char32_t>> cases{
      {"uni20AC", 0x20AC}, {"u1F600", 0x1F600}, {"uniZZZZ", U' '}, {"uni+041", U' '}, {"uniD800", U' '},
      {"eacute", 0xE9},    {"ccedilla", 0xE7},  {"atilde", 0xE3},  {"Otilde", 0xD5},  {"Euro", 0x20AC},
      {"quotesingle", 0x27}, {"minus", U'-'},   {"degree", 0xB0},  {"fi", 0xFB01},    {"A", U'A'},
      {"Aacute", 0xC1},    {"", U' '},          {"nosuchglyph", U' '}, {"quoteright", 0x2019}, {"zero", U'0'},
  };
  for (const auto& [name, c] : cases) EXPECT_EQ(glyph_name_to_char(name), c) << name;
}

TEST(FontFamily, FamilyTexts) {
  // The family and the generic name after the comma are chosen separately: Times-Courier takes its
  // family from Times but monospace from Courier. Recognised families come out unquoted under
  // their usual names, others keep their own name in quotes without the style suffix.
  const std::vector<std::pair<std::string_view, std::string_view>> cases{
      {"ABCDEF+Arial-BoldMT", "Arial, sans-serif"},   {"TimesNewRomanPSMT", "Times New Roman, serif"},
      {"CourierNewPSMT", "Courier New, monospace"},   {"Helvetica-Oblique", "Helvetica, sans-serif"},
      {"SegoeUI-Semibold", "Segoe UI, sans-serif"},   {"", "sans-serif, sans-serif"},
      {"Consolas", "'Consolas', monospace"},          {"Georgia-Bold", "'Georgia', serif"},
      {"LiberationSerif", "'LiberationSerif', serif"}, {"MyriadPro-Regular", "'MyriadPro', sans-serif"},
      {"Frutiger,Bold", "'Frutiger', sans-serif"},    {"Times-Courier", "Times New Roman, monospace"},
      {"GeorgiaMono", "'GeorgiaMono', serif"},        {"abcdef+Arial", "Arial, sans-serif"},
      {"ABCDEF+Foo", "'Foo', sans-serif"},
  };
  for (const auto& [name, family] : cases) EXPECT_EQ(map_font_family(name), family) << name;
  // The descriptor's fixed-pitch (1) and serif (2) flags speak only for a name that tells no family.
  const std::vector<std::tuple<std::string_view, std::uint32_t, std::string_view>> flagged{
      {"SimSun-ExtB", 6, "'SimSun', serif"},          {"SimSun-ExtB", 3, "'SimSun', monospace"},
      {"MyriadPro-Regular", 32, "'MyriadPro', sans-serif"}, {"ArialUnicodeMS", 6, "Arial, sans-serif"},
      {"Consolas", 2, "'Consolas', monospace"},
  };
  // Flags 3 set both bits, and fixed pitch wins over serif. Consolas stays monospace despite the
  // serif flag because its name already decides.
  for (const auto& [name, flags, family] : flagged) EXPECT_EQ(map_font_family(name, flags), family) << name << " " << flags;
  // A subset prefix needs six letters and a plus sign: the first name has too few letters, the
  // second the wrong separator.
  EXPECT_EQ(strip_subset_prefix("ABC+X"), "ABC+X");
  EXPECT_EQ(strip_subset_prefix("ABCDEF-X"), "ABCDEF-X");
  EXPECT_EQ(sanitize_font_name("Times New Roman,Bold"), "Times-New-Roman-Bold");
  // The accented letter takes two bytes in UTF-8 but leaves a single hyphen.
  EXPECT_EQ(sanitize_font_name("Caf\u00E9"), "Caf-");
}

std::string text_of(const PdfFont& font, std::vector<std::uint32_t> codes) {
  std::string text;
  // Each call appends to the same string, so a code without text leaves no trace in the result.
  for (const std::uint32_t code : codes) code_to_text(font, code, text);
  return text;
}

// Object 1 is the font; further bodies follow it.
PdfFont font_from(const std::vector<std::string>& bodies) {
  const auto loaded = testing::load_objects(bodies);
  const auto font = loaded.file->lookup({1, 0});
  // New caches for each call keep one font's programs and substitutes from affecting the next.
  FontProgramCache programs;
  SubstituteFonts substitutes;
  return load_pdf_font(*loaded.file, programs, substitutes, *font).font;
}

TEST(PdfFontLoading, SimpleEncodingsAndDifferences) {
  const PdfFont euro = font_from(
      {"<< /Type /Font /Subtype /TrueType /BaseFont /Arial /Encoding << /Differences [128 /Euro 65 /A /B] >> >>"});
  // In Differences a number sets the next code and the names after it take consecutive codes: 128
  // is Euro, 65 is A, 66 is B. Codes 200 and 0x92 are not listed, so they come from the base
  // encoding.
  EXPECT_EQ(text_of(euro, {128, 65, 66, 200, 0x92}), "\u20AC" "AB\u00C8\u2019");
  EXPECT_EQ(euro.family, "Arial, sans-serif");
  EXPECT_FALSE(euro.two_byte);

  const PdfFont names = font_from({"<< /Subtype /Type1 /Encoding 2 0 R >>",
                                   "<< /Differences [65 /uni20AC /u1F600 /uniZZZZ 254.7 /eacute /ccedilla /atilde] >>"});
  // 254.7 is cut to 254, so eacute and ccedilla take 254 and 255. The unreadable uniZZZZ shows as
  // a space, while code 0 adds nothing.
  EXPECT_EQ(text_of(names, {65, 66, 67, 254, 255, 0}), "\u20AC\U0001F600 \u00E9\u00E7");  // atilde at 256 ignored

  const PdfFont win = font_from({"<< /Subtype /Type1 /Encoding /WinAnsiEncoding >>"});
  const PdfFont mac = font_from({"<< /Subtype /Type1 /Encoding /MacRomanEncoding >>"});
  EXPECT_EQ(text_of(win, {0xE9, 0x80}), text_of(mac, {0xE9, 0x80}));

  const PdfFont empty_map = font_from({"<< /Subtype /Type1 /ToUnicode 2 0 R >>", "<< /Length 8 >>\nstream\nbegincmapendstream"});
  // A map that holds no entries still counts as present and leaves encoding unset. Code 65 then
  // reads as its own character, while the control code 13 gives no text.
  ASSERT_TRUE(empty_map.to_unicode);
  EXPECT_FALSE(empty_map.encoding);
  EXPECT_EQ(text_of(empty_map, {65, 13}), "A");
}

TEST(PdfFontLoading, Widths) {
  const PdfFont simple = font_from({"<< /Subtype /Type1 /FirstChar 32 /Widths [250 null 500] /FontDescriptor "
                                    "<< /MissingWidth 333 >> >>"});
  EXPECT_EQ(simple.widths.at(32), 250);
  // The null keeps its place in the array, so 33 has no entry and 500 belongs to 34.
  EXPECT_FALSE(simple.widths.contains(33));
  EXPECT_EQ(simple.widths.at(34), 500);
  EXPECT_EQ(simple.default_width, 333);
  EXPECT_EQ(font_from({"<< /Subtype /TrueType >>"}).default_width, 0);

  const PdfFont cid = font_from({"<< /Subtype /Type0 /DescendantFonts [2 0 R] >>",
                                 "<< /Subtype /CIDFontType2 /W [1 [500 600] 10 3 0 R 1000 5 3 700 70000 80000 9] >>",
                                 "20"});
  // W mixes two forms: a first code with a list of widths (1 and 2), and first, last, width (10 to
  // 20, the last code read through object 3). The reversed range 5 to 3 adds nothing, leaving 2 +
  // 11 = 13 entries.
  EXPECT_EQ(cid.widths.at(1), 500);
  EXPECT_EQ(cid.widths.at(2), 600);
  for (std::uint32_t c = 10; c <= 20; ++c) EXPECT_EQ(cid.widths.at(c), 1000) << c;
  EXPECT_FALSE(cid.widths.contains(5));
  EXPECT_FALSE(cid.widths.contains(70000));  // above two-byte codes: dropped
  EXPECT_EQ(cid.widths.size(), 13u);
  // Without DW a composite font defaults to 1000, whereas a simple font without a descriptor
  // defaults to 0.
  EXPECT_EQ(cid.default_width, 1000);
  EXPECT_TRUE(cid.two_byte);
  EXPECT_FALSE(cid.encoding);

  // The last code does not fit a signed 32-bit integer, and the range must be cut to two-byte
  // codes before it is filled, or the map would grow to billions of entries.
  const PdfFont huge = font_from({"<< /Subtype /Type0 /DescendantFonts [<< /DW 750 /W [0 4000000000 1] >>] >>"});
  EXPECT_EQ(huge.widths.size(), 65536u);
  EXPECT_EQ(huge.default_width, 750);
}

TEST(PdfFontLoading, TypeZeroWithoutToUnicodeShowsNothing) {
  const PdfFont font = font_from({"<< /Subtype /Type0 /BaseFont /ABCDEF+Tahoma /DescendantFonts [<< >>] >>"});
  // A composite font has no encoding to fall back on, so without a map its codes give no text, not
  // even for values that look like ASCII.
  EXPECT_EQ(text_of(font, {0x41, 0x0041}), "");
  EXPECT_EQ(font.family, "Tahoma, sans-serif");
  EXPECT_TRUE(font.font_uri.empty());
}

}  // namespace
}  // namespace tavro::pdf_reader
