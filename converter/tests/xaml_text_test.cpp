/*
 * Checks the text forms of numbers, names, colours, paints, path data and matrices against fixed
 * strings. Number formatting gets a second check, which compares it with plain to_chars output
 * over a seeded sweep of fractions. The append functions go through one helper that starts from a
 * given string, so a test can also show that text already there is left alone.
 */
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "converter/xaml_text.hpp"

namespace tavro::converter {
namespace {

// What an append function writes after `before`.
template <class Value>
std::string written(void (*append)(std::string&, const Value&), const Value& value, std::string before = "") {
  append(before, value);
  return before;
}

TEST(XamlText, NumbersAreIntegersOrTenDecimalsTrimmed) {
  // The signs of near-zero values differ on purpose: -0.00000000001 is not whole and keeps its
  // minus when its decimals round away, while -0.0 equals the integer 0 and loses it.
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {12, "12"},         {-3, "-3"},     {2.5, "2.5"},   {1e15, "1000000000000000"},
      {0.30000000000000004, "0.3"},       {297.5, "297.5"}, {0.1, "0.1"},   {1.0 / 3, "0.3333333333"},
      {0.00000000001, "0"},  {-0.00000000001, "-0"},     {-0.0, "0"},
      {std::numeric_limits<double>::quiet_NaN(), "0"},    {-std::numeric_limits<double>::infinity(), "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(xaml_number(c.value), c.text) << c.value;
}

// The digits of to_chars at ten decimals, trailing zeros and point trimmed.
std::string ten_decimals_trimmed(double value) {
  // The largest double has 309 whole digits; with sign, point and ten decimals that is 321
  // characters.
  char buffer[400];
  std::string text(buffer, std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 10).ptr);
  while (text.back() == '0') text.pop_back();
  // Ten decimals always bring a point, so the trimming above stops there at the latest and
  // "0.0000000000" ends as "0".
  if (text.back() == '.') text.pop_back();
  return text;
}

TEST(XamlText, FractionsHaveTheDigitsOfCorrectRounding) {
  // Ties and near-ties at the tenth decimal, the edges of the quick path, and a sweep of fractions.
  std::vector<double> values{0.00048828125,        -0.00048828125,        0.00000000005,  0.000000000049999999,
                             0.123456789049999997, 0.12345678905,         899999.99999999999, 900000.5,
                             -899999.123456789012, 1e-300,                -1e-300,        123456.78901234567,
                             4503599627370495.5,   0.99999999995,         -0.99999999995, 9.99999999995};
  // The fixed seed repeats the generator's sequence on each run, so a failing value comes up
  // again.
  std::mt19937_64 random(40);
  std::uniform_real_distribution<double> spread(-1e6, 1e6);
  for (int i = 0; i < 20000; ++i) {
    const double value = spread(random);
    values.push_back(value);
    values.push_back(value / 1e6);
    // Three decimals plus half a unit of the tenth decimal, moved one double toward zero: values
    // close to where rounding changes direction.
    values.push_back(std::nextafter(std::round(value * 1e3) / 1e3 + 5e-11, 0.0));
  }
  for (const double value : values) {
    // Whole values take the integer form, which this reference does not model for -0.0.
    if (value == std::trunc(value)) continue;
    EXPECT_EQ(xaml_number(value), ten_decimals_trimmed(value)) << std::hexfloat << value;
  }
}

TEST(XamlText, NamesKeepLettersDigitsAndFourMarks) {
  EXPECT_EQ(xaml_name("Cotas & Eixos"), "Cotas___Eixos");
  EXPECT_EQ(xaml_name("A-01.dwg/Paredes"), "A-01.dwg/Paredes");
  // The sign º is a Unicode letter, so it stays.
  EXPECT_EQ(xaml_name("Ação 2º"), "Ação_2º");
  EXPECT_EQ(xaml_name(""), "");
  EXPECT_EQ(xaml_name("\xCE\xA3\xD9\xA3\xE2\x85\xA0\xE2\x82\xAC"), "\xCE\xA3\xD9\xA3__");  // Σ, Arabic-Indic 3 kept; Ⅰ, €
  // The literal is split because "b" would otherwise be read as a further hex digit of \x80.
  EXPECT_EQ(xaml_name("a\xFF\xC3\xED\xA0\x80" "b"), "a_____b");  // one mark per byte that is not UTF-8
  // The explicit length carries the zero byte in; a plain C string would end before it.
  EXPECT_EQ(xaml_name(std::string_view("a\0b", 3)), "a_b");
}

TEST(XamlText, ColoursAreHexWithAlphaFirstWhenTransparent) {
  EXPECT_EQ(written<Color>(append_xaml_color, {1, 0, 0, 1}), "#ff0000");
  // Half of 255 is 127.5, and the byte expected is 7f, 127.
  EXPECT_EQ(written<Color>(append_xaml_color, {0, 0, 1, 0.5f}), "#7f0000ff");
  EXPECT_EQ(written<Color>(append_xaml_color, {0.2f, 0.4f, 0.6f, 0}), "#00336699");
  EXPECT_EQ(written<Color>(append_xaml_color, {0.2f, 0.4f, 0.6f, -1}), "#00336699");
  // Channels out of range go to the nearest end, a NaN channel to 00, and an alpha above 1 counts
  // as opaque.
  EXPECT_EQ(written<Color>(append_xaml_color, {2, -1, std::numeric_limits<float>::quiet_NaN(), 3}), "#ff0000");
}

TEST(XamlText, PaintsGiveTheirColourOrNothing) {
  EXPECT_EQ(written<Paint>(append_paint_xaml, NoPaint{}), "");
  EXPECT_EQ(written<Paint>(append_paint_xaml, SolidPaint{{1, 0, 0, 1}}), "#ff0000");
  EXPECT_EQ(written<Paint>(append_paint_xaml, LinearGradient{{{{0, 0, 1, 1}, 0}, {{1, 1, 1, 1}, 1}}}), "#0000ff");
  EXPECT_EQ(written<Paint>(append_paint_xaml, RadialGradient{}), "");
}

TEST(XamlText, PathDataHasOneLetterPerCommand) {
  // ArcTo is built with its two flags first, but the text has them after the radii and the
  // rotation.
  EXPECT_EQ(written<std::vector<PathCommand>>(append_path_data_xaml, {MoveTo{1, 2}, ArcTo{false, true, 5, 5, 30, 6, 2}, ClosePath{}}),
            "M 1,2 A 5,5 30 0 1 6,2 Z");
  EXPECT_EQ(written<std::vector<PathCommand>>(append_path_data_xaml, {MoveTo{0, 0}, LineTo{1, 0}, QuadTo{1, 1, 2, 1}, CubicTo{3, 0, 4, 0.5, 5, 1}}),
            "M 0,0 L 1,0 Q 1,1 2,1 C 3,0 4,0.5 5,1");
  EXPECT_EQ(written<std::vector<PathCommand>>(append_path_data_xaml, {}), "");
  // Appended data trims only its own trailing space.
  EXPECT_EQ(written<std::vector<PathCommand>>(append_path_data_xaml, {}, "Data=\" "), "Data=\" ");
  EXPECT_EQ(written<std::vector<PathCommand>>(append_path_data_xaml, {ClosePath{}}, "F1 "), "F1 Z");
}

TEST(XamlText, MatricesAreSixNumbers) { EXPECT_EQ(written<Matrix>(append_matrix_xaml, {2, 0, 0, 3, 7.5, -8}), "2,0,0,3,7.5,-8"); }

}  // namespace
}  // namespace tavro::converter
