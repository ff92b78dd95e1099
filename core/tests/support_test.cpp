#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/support/base64.hpp"
#include "core/support/byte_view.hpp"
#include "core/support/fnv1a.hpp"
#include "core/support/generic_font_family.hpp"
#include "core/support/hex_text.hpp"
#include "core/support/lower_case.hpp"
#include "core/support/number_text.hpp"
#include "core/support/plain_number.hpp"
#include "core/support/utf.hpp"
#include "core/support/white_space.hpp"
#include "core/support/windows_1252.hpp"
#include "core/support/xml_escape.hpp"

namespace tavro {
namespace {

TEST(Base64, EncodesAndDecodesRfc4648Vectors) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  for (const auto& [plain, encoded] : vectors) {
    EXPECT_EQ(base64_encode(bytes_of(plain)), encoded);
    auto decoded = base64_decode(encoded);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(std::string(decoded->begin(), decoded->end()), plain);
  }
  auto spaced = base64_decode("Zm9v\r\nYmFy");
  ASSERT_TRUE(spaced);
  EXPECT_EQ(spaced->size(), 6u);
  EXPECT_FALSE(base64_decode("Zm9v!"));
  EXPECT_FALSE(base64_decode("Z"));
  EXPECT_FALSE(base64_decode("Zg==Zg"));
}

// Six bits at a time, as the standard spells it out: the reference for the fast paths.
std::string base64_by_bits(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t bit = 0; bit < bytes.size() * 8; bit += 6) {
    int value = 0;
    for (std::size_t b = bit; b < bit + 6; ++b)
      value = value << 1 | (b < bytes.size() * 8 ? bytes[b / 8] >> (7 - b % 8) & 1 : 0);
    text += kAlphabet[value];
  }
  while (text.size() % 4) text += '=';
  return text;
}

TEST(Base64, EncodesEveryByteAtEveryLengthAndPositionLikeTheBitByBitReference) {
  for (std::size_t length = 0; length <= 200; ++length) {
    std::vector<std::uint8_t> bytes(length);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + length * 11);
    const std::string expected = base64_by_bits(bytes);
    ASSERT_EQ(base64_encode(bytes), expected) << length;
    std::string appended = "x";
    base64_append(bytes, appended);
    EXPECT_EQ(appended, "x" + expected);
    EXPECT_EQ(base64_decode(expected), bytes);
  }
}

TEST(HexText, BytesAndPaddedNumbers) {
  const std::uint8_t bytes[] = {0x00, 0x0f, 0xa1, 0xff};
  EXPECT_EQ(hex_text(bytes, HexCase::Lower), "000fa1ff");
  EXPECT_EQ(hex_text(bytes, HexCase::Upper), "000FA1FF");
  EXPECT_EQ(hex_number(0), "0");
  EXPECT_EQ(hex_number(0xabc), "abc");
  EXPECT_EQ(hex_number(0xabc, 8), "00000abc");
  EXPECT_EQ(hex_number(0xdeadbeef, 4), "deadbeef");
}

TEST(Fnv1a, KnownVectorsAndHashingInPieces) {
  EXPECT_EQ(fnv1a_32(bytes_of("")), 0x811c9dc5u);
  EXPECT_EQ(fnv1a_32(bytes_of("a")), 0xe40c292cu);
  EXPECT_EQ(fnv1a_32(bytes_of("foobar")), 0xbf9cf968u);
  EXPECT_EQ(fnv1a_32(bytes_of("bar"), fnv1a_32(bytes_of("foo"))), 0xbf9cf968u);
}

TEST(Windows1252, HighCodesAndTheFiveUndefined) {
  EXPECT_EQ(windows_1252_char(0x41), U'A');
  EXPECT_EQ(windows_1252_char(0x80), U'€');
  EXPECT_EQ(windows_1252_char(0x9F), U'Ÿ');
  EXPECT_EQ(windows_1252_char(0xA0), U'\u00A0');
  EXPECT_EQ(windows_1252_char(0xFF), U'ÿ');
  for (const std::uint8_t undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) EXPECT_EQ(windows_1252_char(undefined), 0u);
}

TEST(NumberText, ShortestRoundTrip) {
  EXPECT_EQ(number_text(0.1), "0.1");
  EXPECT_EQ(number_text(3), "3");
  EXPECT_EQ(number_text(-2.5), "-2.5");
  EXPECT_EQ(number_text(1e300), "1e+300");
  const double third = 1.0 / 3.0;
  EXPECT_EQ(std::stod(number_text(third)), third);
}

TEST(PlainNumber, WholeNumbersAreWrittenAsTheShortestFixedText) {
  const double values[] = {0,    -0.0, 1,   -1,  7,    100,        -2147483648.0, 4294967295.0, 1e15,
                           0x1p53 - 1, -(0x1p53 - 1), 0x1p53, 0x1p53 + 2, 1e21, -1e300, 0.5, -2.25, 1e-7,
                           0.1 + 0.2,  123456789.5, 0.5, 0.5, -2.25, 0.5};
  for (const double value : values) {
    char expected[400];
    const auto end = std::to_chars(expected, expected + sizeof expected, value, std::chars_format::fixed).ptr;
    std::string written = "x";
    append_plain_number(written, value);
    EXPECT_EQ(written, "x" + std::string(expected, end)) << value;
  }
  std::string non_finite;
  for (const double value : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()})
    append_plain_number(non_finite, value);
  EXPECT_EQ(non_finite, "NaNinf-inf");
}

// Fractions written again, between others that may take their kept text's place, each read as their own.
TEST(PlainNumber, FractionsWrittenAgainKeepTheirOwnText) {
  std::vector<double> values;
  for (int i = 1; i <= 200; ++i) values.push_back(i / 3.0), values.push_back(-1.0 / i);
  values.push_back(1e-300);  // too long a text to keep
  for (int round = 0; round < 3; ++round) {
    for (std::size_t k = 0; k < values.size(); ++k) {
      const double value = values[(k * (round + 1) * 7) % values.size()];
      char expected[400];
      const auto end = std::to_chars(expected, expected + sizeof expected, value, std::chars_format::fixed).ptr;
      std::string written;
      append_plain_number(written, value);
      ASSERT_EQ(written, std::string(expected, end)) << value;
    }
  }
}

TEST(Utf, ConvertsUtf16AndReplacesInvalidInput) {
  const std::uint8_t le[] = {'A', 0, 0xE3, 0, 0x3D, 0xD8, 0x00, 0xDE};  // A ã U+1F600
  EXPECT_EQ(utf16le_to_utf8(le), "A\xC3\xA3\xF0\x9F\x98\x80");
  const std::uint8_t be[] = {0, 'A', 0xD8, 0x3D};  // lone high surrogate at the end
  EXPECT_EQ(utf16be_to_utf8(be), "A\xEF\xBF\xBD");
  const std::uint8_t odd[] = {'A', 0, 'B'};
  EXPECT_EQ(utf16le_to_utf8(odd), "A\xEF\xBF\xBD");
  EXPECT_EQ(utf8_to_utf16("a\xC3\xA3\xF0\x9F\x98\x80"), (std::u16string{u'a', u'\u00E3', 0xD83D, 0xDE00}));
  EXPECT_EQ(utf8_to_utf16be_bytes("A\xC3\xA3"), std::string("\0A\0\xE3", 4));
  EXPECT_EQ(utf8_to_utf16le_bytes("A"), std::string("A\0", 2));
  EXPECT_EQ(sanitize_utf8("a\xFF" "b\xC3"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  EXPECT_EQ(sanitize_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // encoded surrogate
  EXPECT_TRUE(is_valid_utf8("ok \xEF\xBF\xBD \xC3\xA3"));
  EXPECT_FALSE(is_valid_utf8("\xC0\x80"));
}

// ASCII is checked a word at a time: a character at any offset in or after a run of it still counts.
TEST(Utf, ValidityHoldsAtEveryOffsetInAsciiRuns) {
  const std::pair<std::string, bool> characters[] = {
      {"\xC3\xA3", true}, {"\xF0\x9F\x98\x80", true}, {"\xFF", false}, {"\xC3", false}, {"\xED\xA0\x80", false}};
  for (std::size_t before = 0; before < 20; ++before) {
    for (const auto& [character, valid] : characters) {
      const std::string text = std::string(before, 'a') + character + std::string(before % 9, 'b');
      EXPECT_EQ(is_valid_utf8(text), valid) << before << " " << text;
    }
  }
}

TEST(Utf, PrefixKeepsWholeCharacters) {
  EXPECT_EQ(utf8_prefix("a\xC3\xA3\xF0\x9F\x98\x80z", 3), "a\xC3\xA3\xF0\x9F\x98\x80");
  EXPECT_EQ(utf8_prefix("ab", 5), "ab");
  EXPECT_EQ(utf8_prefix("\xFF\xFFx", 2), "\xFF\xFF");
  EXPECT_EQ(utf8_prefix("abc", 0), "");
}

TEST(WhiteSpace, TrimsAndSplitsAtUnicodeSpacesOfEveryLengthOnly) {
  // Spaces of one, two and three bytes at either end; endings in other multi-byte characters, a lone
  // continuation byte (0x85 is NEL only as a code point) and cut sequences, which are no space.
  const std::pair<std::string_view, std::string_view> trims[] = {
      {" a\t\n", "a"},
      {"\u00A0a\u0085", "a"},
      {"\u3000\u2003a b\u202F\u3000", "a b"},
      {" Planta \u00E9", "Planta \u00E9"},
      {"\u4E2D ", "\u4E2D"},
      {"a \x85", "a \x85"},
      {"\x85 a", "\x85 a"},
      {"a \xC2", "a \xC2"},
      {"a \xE3\x80", "a \xE3\x80"},
      {"\x80\u3000", "\x80"},
      {"\u2028\u2029 \u205F", ""},
      {"", ""},
  };
  for (const auto& [text, trimmed] : trims) EXPECT_EQ(trim_white_space(text), trimmed) << text;

  const std::vector<std::string_view> words = split_at_white_space("\u3000Corte\u00A0A \u00E9\x85\tB\u2003");
  EXPECT_EQ(words, (std::vector<std::string_view>{"Corte", "A", "\u00E9\x85", "B"}));
}

TEST(LowerCase, UnicodeLowerIsTheFullMappingAndKeepsInvalidBytes) {
  struct Case {
    std::string_view text;
    std::string_view lower;
  };
  const Case cases[] = {
      {"Pages/1.FPAGE", "pages/1.fpage"},
      {"\xC3\x89TAGE", "\xC3\xA9tage"},                    // É, Latin-1
      {"\xCE\x86\xCE\x8C", "\xCE\xAC\xCF\x8C"},         // Greek capitals with tonos
      {"\xC7\x84", "\xC7\x86"},                            // DŽ, Latin Extended-B
      {"\xE1\x82\xA0", "\xE2\xB4\x80"},                   // Georgian Ⴀ
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},         // Deseret, outside the BMP
      {"\xE2\x84\xAA", "k"},                                // the Kelvin sign
      {"A\xFF\xC3", "a\xFF\xC3"},                           // not UTF-8: ASCII only, bytes kept
      {"\xC7\x85", "\xC7\x86"},                            // Dž, title case
      {"\xC4\xB0STANBUL", "i\xCC\x87stanbul"},               // İ grows to i and a combining dot
      {"\xCE\xA3\xCE\x91\xCE\xA3", "\xCF\x83\xCE\xB1\xCF\x82"},  // ΣΑΣ: sigma before a letter, final at the end
      {"\xCE\xA3.X", "\xCF\x82.x"},                        // final before a mark
      {"\xE2\x85\xA0\xE2\x92\xB6", "\xE2\x85\xA0\xE2\x92\xB6"},  // Roman numeral and circled letter: not letters
      {"\xC3\xA9Tage\xC3\x9F", "\xC3\xA9tage\xC3\x9F"},         // small letters and ß kept
      {std::string_view("\xC3\x89\0A", 4), std::string_view("\xC3\x89\0a", 4)},  // a NUL: ASCII only
      {"\xED\xA0\x80" "A", "\xED\xA0\x80" "a"},                    // a surrogate is not UTF-8
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(unicode_lower(c.text), c.lower);
  }
}

// A family list ends in the generic family its words ask for, which is not added twice; a name the CSS
// grammar refuses unquoted (a word that is no identifier) is quoted, or renderers drop the whole list.
TEST(CssFontFamily, ListsEndInTheGenericFamilyTheirWordsAskFor) {
  const std::pair<const char*, const char*> cases[] = {
      {"Arial", "Arial, sans-serif"},
      {"Times LT Std", "Times LT Std, serif"},
      {"Courier 10 Pitch", "'Courier 10 Pitch', monospace"},
      {"Arial,3D Font , -x", "Arial,'3D Font' , -x, sans-serif"},
      {"O'Neil 1", "'O\\'Neil 1', sans-serif"},
      {"'A, B 2', Família Inventada", "'A, B 2', Família Inventada, sans-serif"},
      {"MS Sans Serif", "MS Sans Serif, sans-serif"},
      {"Garamond, serif", "Garamond, serif"},
      {"'Segoe UI', Sans-Serif ", "'Segoe UI', Sans-Serif "},
      {"serif", "serif"},
      {"", "sans-serif"},
      {" ", "sans-serif"},
  };
  for (const auto& [family, css] : cases) EXPECT_EQ(css_font_family(family), css) << family;
}

// The canvas reads the weight and slant from the family list by the same words (the fixture ties them).
TEST(FontFamilyTraits, WordsOfWeightAndSlantInTheFamilyAndItsList) {
  std::ifstream in(std::filesystem::path(TAVRO_SOURCE_DIR) / "tools/fixtures/font_family_styles.json");
  const auto fixture = nlohmann::json::parse(in);
  ASSERT_FALSE(fixture["families"].empty());
  for (const auto& entry : fixture["families"]) {
    const std::string family = entry["family"];
    for (const std::string& name : {family, css_font_family(family)}) {
      const FontFamilyTraits traits = font_family_traits(name);
      EXPECT_EQ(traits.bold, entry["bold"].get<bool>()) << name;
      EXPECT_EQ(traits.italic, entry["italic"].get<bool>()) << name;
    }
  }
}

TEST(XmlEscape, EscapesTheFiveCharactersAmpersandFirst) {
  EXPECT_EQ(xml_escape(R"(a&b<c>"d"'e')"), "a&amp;b&lt;c&gt;&quot;d&quot;&apos;e&apos;");
  EXPECT_EQ(xml_escape("&lt;\n\x01"), "&amp;lt;\n\x01");
}

TEST(XmlText, DropsWhatXmlForbidsAndMendsInvalidUtf8) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"a\x01\x08\x0B\x0C\x0E\x1F<b", "a&lt;b"},
      {"tab\tlf\ncr\r", "tab\tlf\ncr\r"},
      {"\xEF\xBF\xBE\xEF\xBF\xBFx", "x"},                            // U+FFFE, U+FFFF
      {"\xED\xA0\x80z", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz"},  // a lone surrogate, byte by byte
      {"ç€😀\xEF\xBF\xBD", "ç€😀\xEF\xBF\xBD"},
      {"\xC3", "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    std::string out;
    append_xml_text(out, c.in);
    EXPECT_EQ(out, c.out) << c.in;
  }
}

}  // namespace
}  // namespace tavro
