/*
 * Pins down the PDF drawing operators that shape_appearance and annotation_text_stream write, and
 * the box around each shape. Content is mostly compared as whole strings, so a change in operator
 * order, spacing or the three decimals fails here even if the page would look the same. Boxes are
 * compared as numbers within 1e-9. The shapes share one prologue: line width, round caps and
 * joins, then the stroke colour.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "pdf/annot/appearance.hpp"

namespace tavro::pdf {
namespace {

constexpr Rgb kRed{0.862, 0.149, 0.149};

// No dash pattern unless a test sets one.
AppearanceStyle style(double width = 1.125, bool filled = false) { return {width, std::nullopt, kRed, filled}; }

void expect_box(const PdfBox& box, const PdfBox& expected) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(box[i], expected[i], 1e-9) << "box[" << i << "]";
}

TEST(AnnotationAppearance, PointPathsOpenClosedAndFilled) {
  const std::vector<Point> corner = {{0, 0}, {10, 0}, {10, 10}};
  const Appearance open = shape_appearance(style(), PointPath{corner, false});
  EXPECT_EQ(open.content,
            "1.125 w\n1 J 1 j\n0.862 0.149 0.149 RG\n0.000 0.000 m\n10.000 0.000 l\n10.000 10.000 l\nS\n");
  // The margin is half the line width plus 1 point: 1.125 / 2 + 1 = 1.5625 on each side of the 0
  // to 10 square.
  expect_box(open.bbox, {-1.5625, -1.5625, 11.5625, 11.5625});

  // Filling adds the graphics state /GSa and a fill colour before the path, and ends it with B
  // (fill and stroke) instead of S. The h comes from the closed path.
  const Appearance filled = shape_appearance(style(1.125, true), PointPath{corner, true});
  EXPECT_EQ(filled.content,
            "1.125 w\n1 J 1 j\n0.862 0.149 0.149 RG\n/GSa gs\n0.862 0.149 0.149 rg\n"
            "0.000 0.000 m\n10.000 0.000 l\n10.000 10.000 l\nh B\n");
}

TEST(AnnotationAppearance, DashPatternsFollowTheWidthButNeverBelowOne) {
  struct Case {
    std::optional<std::string> style;
    double width;
    std::optional<std::vector<double>> dash;
  };
  // With w the width, but at least 1, dashed is 3w on and 2w off: 1.125 gives 3.375 and 2.25,
  // while 0.5 counts as 1 and gives 3 and 2. The dots are dashes of 0.01, which the round caps
  // turn into discs. Style names are case-sensitive, so "Dashed" gives a solid line.
  const Case cases[] = {
      {"dashed", 1.125, std::vector<double>{3.375, 2.25}},
      {"dashed", 0.5, std::vector<double>{3, 2}},
      {"dotted", 2, std::vector<double>{0.01, 4}},
      {"dashdot", 1, std::vector<double>{3, 2, 0.01, 2}},
      {"solid", 2, std::nullopt},
      {"Dashed", 2, std::nullopt},
      {std::nullopt, 2, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style.value_or("(absent)"));
    EXPECT_EQ(annotation_dash_pattern(c.style, c.width), c.dash);
  }
  AppearanceStyle dashed = style();
  dashed.dash = annotation_dash_pattern("dashed", 1.125);
  EXPECT_NE(shape_appearance(dashed, PointPath{{{0, 0}, {1, 1}}, false}).content.find("\n[3.375 2.250] 0 d\n"),
            std::string::npos);
}

TEST(AnnotationAppearance, SegmentsWithArrowHeads) {
  // The head is two strokes of 8 points, 30° to each side of the line: 100 - 8 cos 30° = 93.072
  // and 8 sin 30° = 4.
  const Appearance arrow = shape_appearance(style(1), Segment{{0, 0}, {100, 0}, false, true});
  EXPECT_EQ(arrow.content,
            "1.000 w\n1 J 1 j\n0.862 0.149 0.149 RG\n"
            "0.000 0.000 m 100.000 0.000 l S\n"
            "100.000 0.000 m 93.072 4.000 l S\n"
            "100.000 0.000 m 93.072 -4.000 l S\n");
  // The box takes in the head's ends: 4 points to the side plus the margin of 1.5.
  expect_box(arrow.bbox, {-1.5, -5.5, 101.5, 5.5});

  // Both heads: the end first; a wide line gets a larger head.
  const Appearance both = shape_appearance(style(4), Segment{{0, 0}, {0, 100}, true, true});
  EXPECT_NE(both.content.find("0.000 100.000 m -6.000 89.608 l S\n0.000 100.000 m 6.000 89.608 l S\n"
                              "0.000 0.000 m 6.000 10.392 l S\n0.000 0.000 m -6.000 10.392 l S\n"),
            std::string::npos)
      << both.content;

  // Too short to have a direction: no head, even when asked for.
  const Appearance dot = shape_appearance(style(1), Segment{{5, 5}, {5, 5.0000001}, true, true});
  EXPECT_EQ(dot.content, "1.000 w\n1 J 1 j\n0.862 0.149 0.149 RG\n5.000 5.000 m 5.000 5.000 l S\n");
}

TEST(AnnotationAppearance, OvalOfFourCurves) {
  // Each quarter is a Bézier curve whose control points lie 0.5523 of the radius from its ends:
  // 11.046 for the radius of 20 and 5.523 for 10. The path starts at the right and runs through
  // the top.
  const Appearance oval = shape_appearance(style(2, true), Oval{{100, 50}, 20, 10});
  EXPECT_EQ(oval.content,
            "2.000 w\n1 J 1 j\n0.862 0.149 0.149 RG\n/GSa gs\n0.862 0.149 0.149 rg\n"
            "120.000 50.000 m\n"
            "120.000 55.523 111.046 60.000 100.000 60.000 c\n"
            "88.954 60.000 80.000 55.523 80.000 50.000 c\n"
            "80.000 44.477 88.954 40.000 100.000 40.000 c\n"
            "111.046 40.000 120.000 44.477 120.000 50.000 c\n"
            "h B\n");
  expect_box(oval.bbox, {78, 38, 122, 62});
}

TEST(AnnotationAppearance, CloudScallopsAlongEachEdge) {
  // A triangle with edges of 30, 40 and 50 points: 3 (2.5 away from zero), 3 and 4 scallops.
  const Appearance cloud = shape_appearance(style(1), CloudOutline{{{0, 0}, {30, 0}, {30, 40}}});
  EXPECT_EQ(cloud.content.rfind("1.000 w\n1 J 1 j\n0.862 0.149 0.149 RG\n0.000 0.000 m\n", 0), 0u) << cloud.content;
  std::size_t curves = 0;
  // Each scallop is one curve operator, so counting " c" line ends counts scallops; ++at steps
  // past the one just found.
  for (std::size_t at = 0; (at = cloud.content.find(" c\n", at)) != std::string::npos; ++at) ++curves;
  EXPECT_EQ(curves, 10u);
  EXPECT_TRUE(cloud.content.ends_with("\nh\nS\n"));
  // First scallop (0,0)→(10,0): the centroid (20, 13.333) lies above, so the bulge of 6 points goes
  // down and to the left of the outward direction from the centroid.
  const double ox = 5 - 20, oy = 0 - 40.0 / 3, reach = std::hypot(ox, oy);
  std::string first_curve;
  // Both ends of the scallop are moved 6 points along the unit vector from the centroid to give
  // the control points, about (-4.484, -3.986) and (5.516, -3.986); the curve then ends at (10,
  // 0).
  for (const double v : {0 + 6 * ox / reach, 0 + 6 * oy / reach, 10 + 6 * ox / reach, 0 + 6 * oy / reach, 10.0, 0.0}) {
    append_fixed3(first_curve, v);
    first_curve += ' ';
  }
  EXPECT_NE(cloud.content.find("0.000 0.000 m\n" + first_curve + "c\n"), std::string::npos) << cloud.content;

  // One edge of 17 points each way: a single scallop per edge; filled clouds end in "h" and "B".
  const Appearance two = shape_appearance(style(1, true), CloudOutline{{{0, 0}, {17, 0}}});
  curves = 0;
  for (std::size_t at = 0; (at = two.content.find(" c\n", at)) != std::string::npos; ++at) ++curves;
  EXPECT_EQ(curves, 2u);
  EXPECT_TRUE(two.content.ends_with("\nh\nB\n"));

  // A single point draws nothing, and paints nothing: its box is the point and the margin.
  const Appearance lone = shape_appearance(style(1), CloudOutline{{{7, 8}}});
  EXPECT_EQ(lone.content, "1.000 w\n1 J 1 j\n0.862 0.149 0.149 RG\n");
  expect_box(lone.bbox, {5.5, 6.5, 8.5, 9.5});
}

TEST(AnnotationAppearance, TextLinesEscapedInWinAnsi) {
  // Text starts 2 points in from the left and one font size below the top: 675 - 10.5 = 664.5.
  // Lines are 1.2 font sizes apart, 12.6 points. Parentheses and backslashes are escaped because
  // they delimit PDF strings; characters WinAnsi has, such as € (0x80), become one byte, and those
  // it lacks become a question mark.
  const std::string content =
      annotation_text_stream({75, 656.325, 138.75, 675}, {"a(b)c\\d", "€ ção Œ ‘x’", "→ Ж"}, kRed);
  EXPECT_EQ(content,
            "BT\n/Helv 10.500 Tf\n0.862 0.149 0.149 rg\n12.600 TL\n77.000 664.500 Td\n"
            "(a\\(b\\)c\\\\d) Tj\nT*\n(\x80 \xE7\xE3o \x8C \x91x\x92) Tj\nT*\n(? ?) Tj\nET\n");
}

}  // namespace
}  // namespace tavro::pdf
