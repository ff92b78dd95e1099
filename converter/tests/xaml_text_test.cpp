#include <cmath>
#include <limits>
#include <numbers>
#include <string_view>

#include <gtest/gtest.h>

#include "converter/xaml_text.hpp"

namespace tavro::converter {
namespace {

TEST(XamlText, NumbersAreIntegersOrTenDecimalsTrimmed) {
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

TEST(XamlText, NamesKeepLettersDigitsAndFourMarks) {
  EXPECT_EQ(xaml_name("Cotas & Eixos"), "Cotas___Eixos");
  EXPECT_EQ(xaml_name("A-01.dwg/Paredes"), "A-01.dwg/Paredes");
  EXPECT_EQ(xaml_name("Ação 2º"), "Ação_2º");
  EXPECT_EQ(xaml_name(""), "");
  EXPECT_EQ(xaml_name("\xCE\xA3\xD9\xA3\xE2\x85\xA0\xE2\x82\xAC"), "\xCE\xA3\xD9\xA3__");  // Σ, Arabic-Indic 3 kept; Ⅰ, €
  EXPECT_EQ(xaml_name("a\xFF\xC3\xED\xA0\x80" "b"), "a_____b");  // one mark per byte that is not UTF-8
  EXPECT_EQ(xaml_name(std::string_view("a\0b", 3)), "a_b");
}

TEST(XamlText, ColoursAreHexWithAlphaFirstWhenTransparent) {
  EXPECT_EQ(xaml_color({1, 0, 0, 1}), "#ff0000");
  EXPECT_EQ(xaml_color({0, 0, 1, 0.5f}), "#7f0000ff");
  EXPECT_EQ(xaml_color({0.2f, 0.4f, 0.6f, 0}), "#00336699");
  EXPECT_EQ(xaml_color({0.2f, 0.4f, 0.6f, -1}), "#00336699");
  EXPECT_EQ(xaml_color({2, -1, std::numeric_limits<float>::quiet_NaN(), 3}), "#ff0000");
}

TEST(XamlText, PaintsGiveTheirColourOrNothing) {
  EXPECT_EQ(paint_to_xaml(NoPaint{}), "");
  EXPECT_EQ(paint_to_xaml(SolidPaint{{1, 0, 0, 1}}), "#ff0000");
  EXPECT_EQ(paint_to_xaml(LinearGradient{{{{0, 0, 1, 1}, 0}, {{1, 1, 1, 1}, 1}}}), "#0000ff");
  EXPECT_EQ(paint_to_xaml(RadialGradient{}), "");
}

TEST(XamlText, PathDataHasOneLetterPerCommand) {
  EXPECT_EQ(path_data_to_xaml({MoveTo{1, 2}, ArcTo{false, true, 5, 5, 30, 6, 2}, ClosePath{}}),
            "M 1,2 A 5,5 30 0 1 6,2 Z");
  EXPECT_EQ(path_data_to_xaml({MoveTo{0, 0}, LineTo{1, 0}, QuadTo{1, 1, 2, 1}, CubicTo{3, 0, 4, 0.5, 5, 1}}),
            "M 0,0 L 1,0 Q 1,1 2,1 C 3,0 4,0.5 5,1");
  EXPECT_EQ(path_data_to_xaml({}), "");
}

TEST(XamlText, MatricesAreSixNumbers) { EXPECT_EQ(matrix_to_xaml({2, 0, 0, 3, 7.5, -8}), "2,0,0,3,7.5,-8"); }

}  // namespace
}  // namespace tavro::converter
