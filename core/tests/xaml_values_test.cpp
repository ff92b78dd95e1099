/*
 * Runs tables of input text and expected result through the XAML value readers, from single
 * decimals and number lists up to path data, colours, points, matrices and glyph lists. The
 * helpers join and describe turn parsed numbers and path commands into short text, so a table row
 * stays readable and a failure prints as two strings. The number tests build on each other: the
 * decimal reader is compared with std::from_chars, and the number list is then compared with the
 * decimal reader, both bit for bit. An empty optional stands for a refused text or a missing
 * entry. Random inputs come from fixed seeds, so each run sees the same texts.
 */
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/dwfx/xaml_path_data.hpp"
#include "core/dwfx/xaml_values.hpp"
#include "core/support/decimal_number.hpp"
#include "core/support/number_text.hpp"

namespace tavro::dwfx {
namespace {

std::string join(const std::vector<double>& values) {
  std::string out;
  // The separator depends on what is already written, so the text never starts with a space and an
  // empty list gives an empty string.
  for (double v : values) out += (out.empty() ? "" : " ") + number_text(v);
  return out;
}

// Commands as short text: "M1,2 L3,4 C1,2 3,4 5,6 Q1,2 3,4 A5,5 30 1 0 10,0 Z".
std::string describe(const std::vector<PathCommand>& commands) {
  std::string out;
  const auto pt = [](double x, double y) { return number_text(x) + "," + number_text(y); };
  for (const PathCommand& command : commands) {
    if (!out.empty()) out += " ";
    // A variant holds one alternative at a time, so at most one of these branches adds text. An
    // alternative without a branch would leave just its separator in the result.
    if (const auto* m = std::get_if<MoveTo>(&command)) out += "M" + pt(m->x, m->y);
    if (const auto* l = std::get_if<LineTo>(&command)) out += "L" + pt(l->x, l->y);
    if (const auto* q = std::get_if<QuadTo>(&command)) out += "Q" + pt(q->x1, q->y1) + " " + pt(q->x, q->y);
    if (const auto* c = std::get_if<CubicTo>(&command)) {
      out += "C" + pt(c->x1, c->y1) + " " + pt(c->x2, c->y2) + " " + pt(c->x, c->y);
    }
    if (const auto* a = std::get_if<ArcTo>(&command)) {
      // The flags are written as 1 or 0 from their truth value, so a row shows how the parser
      // understood a flag, not how the data spelt it.
      out += "A" + pt(a->rx, a->ry) + " " + number_text(a->rotation) + " " + (a->large_arc ? "1" : "0") + " " +
             (a->sweep ? "1" : "0") + " " + pt(a->x, a->y);
    }
    if (std::holds_alternative<ClosePath>(command)) out += "Z";
  }
  return out;
}

// The number must fill the whole text: a space at either end, a second point or an exponent
// without digits refuses it. A value too small is no failure, since "1e-400" reads as 0. The last
// row is a digit from outside ASCII, which does not count as one.
TEST(DecimalNumber, AcceptsOnlyTheWholeDecimalForm) {
  const struct {
    const char* text;
    std::optional<double> value;
  } cases[] = {
      {"1", 1},         {"-2.5", -2.5},   {"+3", 3},        {"1.", 1},       {".5", 0.5},
      {"-.5", -0.5},    {"1e5", 1e5},     {"1E-3", 0.001},  {"2.5e+2", 250}, {"0.1", 0.1},
      {"1e-400", 0},    {"", {}},         {".", {}},        {"-", {}},       {"1e", {}},
      {"1.5.5", {}},    {" 1", {}},       {"1 ", {}},       {"0x10", {}},    {"1,000", {}},
      {"e5", {}},       {"nan(1)", {}},   {"++1", {}},      {"1e+", {}},     {"١", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_decimal_number(c.text), c.value) << c.text;
  EXPECT_EQ(parse_decimal_number("INF"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(parse_decimal_number("-Infinity"), -std::numeric_limits<double>::infinity());
  // Overflow gives infinity, just as underflow gives 0 in the table, so neither is reported as a
  // refusal.
  EXPECT_EQ(parse_decimal_number("1e999"), std::numeric_limits<double>::infinity());
  // NaN is unequal to itself, so EXPECT_EQ could not check it.
  EXPECT_TRUE(std::isnan(*parse_decimal_number("NaN")));
  EXPECT_EQ(parse_decimal_number("4.9406564584124654e-324"), std::numeric_limits<double>::denorm_min());
}

// Plain decimals of every length and point position read as the general correctly rounded reading does,
// to the last bit and the sign of zero.
TEST(DecimalNumber, PlainDecimalsRoundAsTheGeneralReading) {
  std::mt19937_64 random(42);
  // The 15 nines lie below 2^53 and are exact in a double. The 16 nines lie above it, where
  // doubles are 2 apart, and must round to 10000000000000000.
  std::vector<std::string> texts = {"0", "-0", "-0.000", "999999999999999", "9999999999999999", "0.1",
                                    "0.000000000000001", "000000000000000001", "123456789.012345", "5."};
  for (int i = 0; i < 20'000; ++i) {
    // The random shift of 0 to 63 bits spreads the lengths from 1 to 20 digits. Without it nearly
    // every number would have 19 or 20.
    std::string digits = std::to_string(random() >> (random() % 64));
    // The point may fall before the first digit or after the last, so forms like ".5" and "5."
    // arise too. About one text in four gets no point.
    const std::size_t point = random() % (digits.size() + 1);
    if (random() % 4 != 0) digits.insert(point, ".");
    texts.push_back((random() % 2 ? "-" : "") + digits);
  }
  for (const std::string& text : texts) {
    // The sign is taken off here and applied to the result, so the expected value of "-0" is 0
    // negated, which is -0.
    const bool negative = text.front() == '-';
    const char* body = text.data() + (negative ? 1 : 0);
    double expected = 0;
    std::from_chars(body, text.data() + text.size(), expected);
    if (negative) expected = -expected;
    const std::optional<double> value = parse_decimal_number(text);
    ASSERT_TRUE(value) << text;
    // Comparing the doubles themselves would let 0 pass for -0.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(*value), std::bit_cast<std::uint64_t>(expected)) << text;
  }
}

// Reading stops in two ways. A character that cannot begin a number is left for the caller, as "3
// abc" leaves 'a'. A token that begins like a number but is malformed is consumed and adds
// nothing, so "1.5.5" ends with an empty list at the end of the text. A minus starts a new number
// without a separator, as in "10-20", while a plus is taken in an exponent but cannot start a
// number.
TEST(NumberList, ReadsNumbersAndLeavesTheStoppingCharacter) {
  const struct {
    const char* text;
    const char* numbers;
    char stop;  // look-ahead left, 0 at the end of the text
  } cases[] = {
      {"10-20", "10 -20", 0},   {"1e-3", "0.001", 0},   {"1,,2", "1 2", 0},   {"3 abc", "3", 'a'},
      {"1 +2", "1", '+'},       {"1e+2", "100", 0},     {"5.-3", "", 0},      {"1.5.5", "", 0},
      {"-.5", "-0.5", 0},       {"1\t2\r\n3", "1 2 3", 0}, {"1eM", "", 'M'},  {"-e", "", 'e'},
      {"1-2-3", "1 -2 -3", 0},  {"", "", 0},            {"L1", "", 'L'},      {"2.-", "", 0},
      {"-.5-.5", "-0.5 -0.5", 0}, {" ,2.5e1,3 M", "25 3", 'M'}, {"1.e2+", "100", '+'}, {"4 .", "4", 0},
  };
  for (const auto& c : cases) {
    TextCursor cursor(c.text);
    std::vector<double> numbers;
    parse_number_list(cursor, numbers);
    EXPECT_EQ(join(numbers), c.numbers) << c.text;
    EXPECT_EQ(cursor.at_end() ? 0 : cursor.peek(), c.stop) << c.text;

    // Read a few at a time, each read going on where the last stopped, the list is the same.
    for (std::size_t size = 1; size <= 3; ++size) {
      TextCursor in_groups(c.text);
      std::vector<double> read;
      double group[3];
      std::size_t count;
      // A full group may have more behind it, so reading goes on; a shorter count, zero included,
      // ends it. For "10-20" in groups of two, the first read gives 2 and the second gives 0.
      do {
        count = read_numbers(in_groups, std::span(group, size));
        read.insert(read.end(), group, group + count);
      } while (count == size);
      EXPECT_EQ(read, numbers) << c.text << " in groups of " << size;
      EXPECT_EQ(in_groups.at_end() ? 0 : in_groups.peek(), c.stop) << c.text << " in groups of " << size;
    }
  }
}

// Numbers of every length around the 15 digits that a double holds exactly, with the point anywhere,
// leading zeros and minus signs: the list gives each bit for bit as the decimal reader does (-0 included).
TEST(NumberList, GivesEachNumberAsTheDecimalReader) {
  std::mt19937_64 random(40);
  // 9007199254740993 is 2^53 + 1, the first whole number that a double cannot hold; it rounds to
  // 9007199254740992.
  std::vector<std::string> tokens = {"-0", "-0.0", "0.1", "0.2", "0.3", "-.5", "1.", "9007199254740993",
                                     "999999999999999", "999999999999999.9", "0.000000000000001",
                                     "123456789012345", "1234567890123456", "0.30000000000000004"};
  for (std::size_t digits = 1; digits <= 18; ++digits) {
    for (int round = 0; round < 200; ++round) {
      std::string token = round % 2 == 0 ? "-" : "";
      // When point equals digits the loop below never reaches it, and the token stays a whole
      // number.
      const std::size_t point = random() % (digits + 1);
      for (std::size_t i = 0; i < digits; ++i) {
        if (i == point) token += '.';
        token += static_cast<char>('0' + random() % 10);
      }
      tokens.push_back(token);
    }
  }
  for (const std::string& token : tokens) {
    TextCursor cursor(token);
    std::vector<double> numbers;
    parse_number_list(cursor, numbers);
    const auto expected = parse_decimal_number(token);
    ASSERT_TRUE(expected) << token;
    ASSERT_EQ(numbers.size(), 1u) << token;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(numbers[0]), std::bit_cast<std::uint64_t>(*expected)) << token;
  }
}

TEST(PathData, ReadsEveryCommandAbsoluteAndRelative) {
  const struct {
    const char* data;
    const char* commands;
  } cases[] = {
      {"M 10 20 L 30 40 50", "M10,20 L30,40"},
      {"M 1 2 3 4 5 6", "M1,2 L3,4 L5,6"},
      {"m 10 10 20 0 z l 5 5", "M10,10 L30,10 Z L15,15"},
      {"M5,5 l 1,1 2,2", "M5,5 L6,6 L8,8"},
      {"M0,0 H 10 V 5 h -3 v -2", "M0,0 L10,0 L10,5 L7,5 L7,3"},
      {"M1,1 C 1,2 3,4 5,6", "M1,1 C1,2 3,4 5,6"},
      {"M1,1 c 1,2 3,4 5,6 1,1 2,2 3,3", "M1,1 C2,3 4,5 6,7 C7,8 8,9 9,10"},
      {"M0,0 Q 5,5 10,0 q 5,5 10,0", "M0,0 Q5,5 10,0 Q15,5 20,0"},
      {"M0,0 A 5 5 30 1 0 10 0", "M0,0 A5,5 30 1 0 10,0"},
      {"M10,10 a 5 4 0 0 1 10 0", "M10,10 A5,4 0 0 1 20,10"},
      {"M0,0 A 5 5 0 2 0.5 10 0", "M0,0 A5,5 0 1 1 10,0"},
      {"M 1 1 L 5 1 Z L 2 2 z", "M1,1 L5,1 Z L2,2 Z"},
      {"M 1,2 ,\tL 3,4 \n5,6\r\nZ ", "M1,2 L3,4 L5,6 Z"},
      {"M0 0L10-5", "M0,0 L10,-5"},
      {"M1e2,0", "M100,0"},
      {"L 3 4", "L3,4"},
      {"F1 M0,0 L10,0", "M0,0 L10,0"},
      {"F 0 M0,0", "M0,0"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe(parse_path_data(c.data)), c.commands) << c.data;
}

TEST(PathData, FillRuleIsEvenOddUnlessTheMarkupSaysF1) {
  const struct {
    const char* data;
    FillRule rule;
  } cases[] = {
      {"M0,0 L10,0", FillRule::EvenOdd},
      {"F0 M0,0 L10,0", FillRule::EvenOdd},
      {"F1 M0,0 L10,0", FillRule::NonZero},
      {"F 1M0,0", FillRule::NonZero},
      {"F2 M0,0", FillRule::EvenOdd},
      {"", FillRule::EvenOdd},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_path_geometry(c.data).fill_rule, c.rule) << c.data;
}

// The first control point of S is the previous second control mirrored in the current point: after
// a cubic with control 10,10 that ends at 10,0 it is 2 * 10 - 10, 2 * 0 - 10, so 10,-10. An S
// counts as a cubic for the next one. With no cubic just before, be it the start, a line or a
// quadratic, the current point itself is used.
TEST(PathData, SmoothCubicReflectsOnlyAfterACubic) {
  const struct {
    const char* data;
    const char* commands;
  } cases[] = {
      {"M0,0 S 10,10 20,0", "M0,0 C0,0 10,10 20,0"},
      {"M0,0 C 0,10 10,10 10,0 S 20,-10 20,0", "M0,0 C0,10 10,10 10,0 C10,-10 20,-10 20,0"},
      {"M0,0 C 0,10 10,10 10,0 s 10,-10 10,0", "M0,0 C0,10 10,10 10,0 C10,-10 20,-10 20,0"},
      {"M0,0 S 10,10 20,0 30,10 40,0", "M0,0 C0,0 10,10 20,0 C30,-10 30,10 40,0"},
      {"M0,0 C 0,10 10,10 10,0 L 20,0 S 30,10 40,0", "M0,0 C0,10 10,10 10,0 L20,0 C20,0 30,10 40,0"},
      {"M0,0 C 0,10 10,10 10,0 Q 1,1 20,0 S 30,10 40,0", "M0,0 C0,10 10,10 10,0 Q1,1 20,0 C20,0 30,10 40,0"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe(parse_path_data(c.data)), c.commands) << c.data;
}

// An unknown letter is dropped together with its numbers, as "T 5 5" is, and reading resumes at
// the next known command. A command left without a full set of numbers adds nothing, but the
// commands before it stay.
TEST(PathData, MalformedPiecesAreSkipped) {
  const struct {
    const char* data;
    const char* commands;
  } cases[] = {
      {"M 0 0 L +5 +5", "M0,0"},       {"10 20", ""},
      {"", ""},                        {"M 1 2 C 1 2 3", "M1,2"},
      {"M0,0 L1.5.5,2", "M0,0"},       {"M0,0 T 5 5 L1,1", "M0,0 L1,1"},
      {"M0,0 x L1,1", "M0,0 L1,1"},    {"Mé1,1 L2,2", "L2,2"},
      {"M,,1,,2", "M1,2"},             {"Z", "Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe(parse_path_data(c.data)), c.commands) << c.data;
}

// With eight digits the alpha pair comes first, so 80 gives 128 / 255; with six the colour is
// opaque. A pair may carry a plus sign, so "+F" reads as 15. The row with \xC3\xA9 has the seven
// bytes of a six-digit colour, so its length alone cannot refuse it.
TEST(XamlColor, HexadecimalFormsWithAndWithoutAlpha) {
  const struct {
    const char* text;
    std::optional<Color> color;
  } cases[] = {
      {"#80FF0000", Color{1, 0, 0, 128 / 255.0f}},
      {"#FF0000", Color{1, 0, 0, 1}},
      {"#ff00ff00", Color{0, 1, 0, 1}},
      {"#+F000000", Color{0, 0, 0, 15 / 255.0f}},
      {"#F00", {}},
      {"Red", {}},
      {" #FF0000", {}},
      {"#FF0000 ", {}},
      {"#GG0000", {}},
      {"#FF00000", {}},
      {"#FF00\xC3\xA9", {}},
      {"sc#1,0,0,1", {}},
      {"sc#1, 1.0, 0.5, 0", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_xaml_color(c.text), c.color) << c.text;
}

TEST(XamlPoint, TwoTrimmedNumbersAroundOneComma) {
  // The third text has a no-break space before and an ideographic space after, and both are
  // trimmed. Its literal is split because "\xA0" followed directly by 3 would read as one longer
  // hexadecimal escape.
  const struct {
    const char* text;
    std::optional<Point> point;
  } cases[] = {
      {" 3 , 4 ", Point{3, 4}}, {"0.5,-1e2", Point{0.5, -100}}, {"\xC2\xA0" "3,4\xE3\x80\x80", Point{3, 4}},
      {"3 4", {}},              {"1,2,3", {}},                    {"1,2,", {}},
      {"a,1", {}},              {",", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_xaml_point(c.text), c.point) << c.text;
}

TEST(XamlMatrix, FirstSixNumbers) {
  EXPECT_EQ(parse_xaml_matrix("1,0,0,1,10,20"), (Matrix{1, 0, 0, 1, 10, 20}));
  EXPECT_EQ(parse_xaml_matrix("2 0 0 -2 0 100"), (Matrix{2, 0, 0, -2, 0, 100}));
  EXPECT_EQ(parse_xaml_matrix("1,0,0,1,5,6,7"), (Matrix{1, 0, 0, 1, 5, 6}));
  EXPECT_EQ(parse_xaml_matrix("1 0 0 1 5"), std::nullopt);
  // The x ends the numbers after four, and the 5 and 6 behind it do not make up for the missing
  // ones.
  EXPECT_EQ(parse_xaml_matrix("1 0 0 1 x 5 6"), std::nullopt);
  EXPECT_EQ(parse_xaml_matrix(""), std::nullopt);
}

// Entries are split at semicolons and the advance is the second field, so "36,58.5" gives 58.5.
// Empty text is still one entry, and a final semicolon opens another. A{{}} is a list of one empty
// entry, where A{} would be a list of none.
TEST(GlyphAdvances, OneEntryPerItem) {
  using A = std::vector<std::optional<double>>;
  const struct {
    const char* text;
    A advances;
  } cases[] = {
      {"36,58.5;37,62;;38", A{58.5, 62, {}, {}}},
      {"", A{{}}},
      {"12", A{{}}},
      {",40", A{40}},
      {"1,20,3,4", A{20}},
      {" 1 , 30 ;", A{30, {}}},
      {"1, ;1,x", A{{}, {}}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_glyph_advances(c.text), c.advances) << c.text;
}

// The index is the first field of an entry. 65536 does not fit in 16 bits and leaves its entry
// empty, as "x" does, without shifting the entries after it. A cluster map empties the whole list,
// even the plain 55 behind it.
TEST(GlyphIndices, OneAGlyphEntryAndNoneForClusterMaps) {
  using G = std::vector<std::optional<std::uint16_t>>;
  const std::pair<const char*, G> cases[] = {
      {"43;72,50; 79 ,60", G{43, 72, 79}},
      {",50;;x;65536;12", G{{}, {}, {}, {}, 12}},
      {"(2:1)1234,60;55", G{}},
      {"", G{{}}},
  };
  for (const auto& [text, glyphs] : cases) EXPECT_EQ(parse_glyph_indices(text), glyphs) << text;
}

// An unreadable piece is passed over and reading goes on, unlike parse_number_list, which stops. A
// tab does not separate, so "2\t2" is one piece that fails to read.
TEST(SpaceCommaList, OnlySpacesAndCommasSeparate) {
  EXPECT_EQ(join(parse_space_comma_list("2,,2 x 4")), "2 2 4");
  EXPECT_EQ(join(parse_space_comma_list("2\t2")), "");
  EXPECT_EQ(join(parse_space_comma_list(" 0,0,100,50 ")), "0 0 100 50");
  EXPECT_EQ(join(parse_space_comma_list("")), "");
}

}  // namespace
}  // namespace tavro::dwfx
