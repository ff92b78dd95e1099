/*
 * Checks path drawing at two levels: the helpers that turn arcs, curves and point lists into other
 * path forms, and the PDF operators written for a whole primitive. The content tests draw through
 * content_of or draw_one and compare with literal text, so number format and operator order count
 * too. The page there is 1000 units high with y pointing down, while PDF points run upwards at
 * 0.75 per unit: x becomes 0.75x and y becomes 0.75(1000 - y), so (100, 100) is written as 75 675.
 */
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "content_of.hpp"
#include "pdf/path.hpp"

namespace tavro::pdf {
namespace {

using testing::content_of;

// The alpha argument replaces the alpha in color, so a colour passed here keeps just its red,
// green and blue.
StrokeStyle stroke(double width, float alpha = 1, Color color = {0, 0, 0, 1}) {
  color.a = alpha;
  return {.dash = {}, .color = color, .width = width};
}

// The alpha of 0 is what turns the stroke off; a width of 0 would still draw a hairline.
const StrokeStyle kNoStroke = stroke(1, 0);

// A path of these commands drawn with stroke only.
Path outline(std::vector<PathCommand> commands, StrokeStyle stroke) {
  Path path;
  path.commands = std::move(commands);
  path.stroke = std::move(stroke);
  return path;
}

// The matrix comes last and has a default, so cases without an outer transform can leave it out.
struct ContentCase {
  const char* what;
  Primitive primitive;
  std::string expected;
  Matrix m = {};
};

TEST(PdfPathContent, PrimitivesGiveTheirOperatorSequences) {
  // Widths scale with the points: 2 units give 1.5, and in a group scaled by 3 they give 2 × 3 ×
  // 0.75 = 4.5. A width of 0.5 would be 0.375 but is raised to 0.425, while 0 stays 0. A single
  // closed subpath ends in s, which closes and strokes at once; s would close just the last of
  // several subpaths, so there the closed one gets its own h and the path ends in S.
  const ContentCase cases[] = {
      {"line of width 2", Line{stroke(2), 0, 0, 100, 0}, "q\n0 0 0 RG\n1.5 w\n0 750 m\n75 750 l\nS\nQ\n"},
      {"line of one unit keeps its width", Line{stroke(1), 0, 0, 100, 0},
       "q\n0 0 0 RG\n0.75 w\n0 750 m\n75 750 l\nS\nQ\n"},
      {"half-unit line at the minimum width", Line{stroke(0.5), 0, 0, 100, 0},
       "q\n0 0 0 RG\n0.425 w\n0 750 m\n75 750 l\nS\nQ\n"},
      {"hairline stays a hairline", Line{stroke(0), 0, 0, 100, 0}, "q\n0 0 0 RG\n0 w\n0 750 m\n75 750 l\nS\nQ\n"},
      {"line in a group scaled by 3", Group{{Line{stroke(2), 0, 0, 100, 0}}, Matrix{3, 0, 0, 3, 0, 0}},
       "q\n0 0 0 RG\n4.5 w\n0 750 m\n225 750 l\nS\nQ\n"},
      {"stroke at alpha 0.001 is not drawn", Line{stroke(2, 0.001f), 0, 0, 100, 0}, ""},
      {"stroke at alpha 0.002 gets its opacity", Line{stroke(2, 0.002f), 0, 0, 100, 0},
       "q\n/GS1 gs\n0 0 0 RG\n1.5 w\n0 750 m\n75 750 l\nS\nQ\n"},
      {"translucent filled polygon, no stroke",
       Polygon{{{0, 0}, {100, 0}, {100, 100}}, kNoStroke, SolidPaint{{1, 0, 0, 0.5f}}},
       "q\n/GS1 gs\n1 0 0 rg\n0 750 m\n75 750 l\n75 675 l\nh\nf\nQ\n"},
      {"filled and stroked polygon",
       Polygon{{{0, 0}, {100, 0}, {100, 100}}, stroke(2), SolidPaint{{1, 0, 0, 1}}},
       "q\n0 0 0 RG\n1.5 w\n1 0 0 rg\n0 750 m\n75 750 l\n75 675 l\nh\nB\nQ\n"},
      {"closed polyline of one point", Polyline{{{100, 100}}, stroke(2), true}, "q\n0 0 0 RG\n1.5 w\n75 675 m\ns\nQ\n"},
      {"polyline without points", Polyline{{}, stroke(2), true}, ""},
      {"arc of a tiny sweep", Arc{stroke(2), 0, 0, 10, 10, 0, 1e-10}, ""},
      {"path with neither stroke nor fill", outline({MoveTo{0, 0}, LineTo{10, 0}}, kNoStroke), ""},
      {"two open subpaths, stroke only",
       outline({MoveTo{0, 0}, LineTo{100, 0}, MoveTo{0, 100}, LineTo{100, 100}}, stroke(2)),
       "q\n0 0 0 RG\n1.5 w\n0 750 m\n75 750 l\n0 675 m\n75 675 l\nS\nQ\n"},
      {"closed then open subpath, stroke only",
       outline({MoveTo{0, 0}, LineTo{100, 0}, LineTo{100, 100}, ClosePath{}, MoveTo{0, 100}, LineTo{100, 100}},
               stroke(2)),
       "q\n0 0 0 RG\n1.5 w\n0 750 m\n75 750 l\n75 675 l\nh\n0 675 m\n75 675 l\nS\nQ\n"},
      {"one open subpath", outline({MoveTo{0, 0}, LineTo{100, 0}}, stroke(2)),
       "q\n0 0 0 RG\n1.5 w\n0 750 m\n75 750 l\nS\nQ\n"},
      {"one closed subpath", outline({MoveTo{0, 0}, LineTo{100, 0}, ClosePath{}}, stroke(2)),
       "q\n0 0 0 RG\n1.5 w\n0 750 m\n75 750 l\ns\nQ\n"},
      {"gradient fill is the mean of its stops",
       Path{.commands = {MoveTo{0, 0}, LineTo{100, 0}, LineTo{100, 100}, ClosePath{}},
            .stroke = kNoStroke,
            .layer = {},
            .fill = {},
            .fill_gradient = LinearGradient{{{{1, 0, 0, 1}, 0}, {{0, 0, 1, 1}, 1}}}},
       "q\n0.5 0 0.5 rg\n0 750 m\n75 750 l\n75 675 l\nh\nf\nQ\n"},
      {"dashes, caps and joins are not written",
       Line{{.dash = {4, 2}, .color = {0, 0, 0, 1}, .width = 2, .line_cap = LineCap::Round,
             .line_join = LineJoin::Bevel},
            0, 0, 100, 0},
       "q\n0 0 0 RG\n1.5 w\n0 750 m\n75 750 l\nS\nQ\n"},
      {"clip group with a rectangle",
       ClipGroup{{Line{stroke(2), 0, 0, 100, 0}},
                 std::vector<PathCommand>{MoveTo{0, 0}, LineTo{100, 0}, LineTo{100, 100}, LineTo{0, 100}, ClosePath{}},
                 Matrix{}},
       "q\n0 750 m\n75 750 l\n75 675 l\n0 675 l\nW n\nq\n0 0 0 RG\n1.5 w\n0 750 m\n75 750 l\nS\nQ\nQ\n"},
      {"clip group whose clip has no points: an empty rectangle lets nothing through",
       ClipGroup{{Line{stroke(2), 0, 0, 100, 0}}, std::vector<PathCommand>{}, Matrix{}},
       "q\n0 0 0 0 re\nW n\nq\n0 0 0 RG\n1.5 w\n0 750 m\n75 750 l\nS\nQ\nQ\n"},
      {"even-odd fill and stroke",
       Path{.commands = {MoveTo{0, 0}, LineTo{100, 0}, LineTo{100, 100}, ClosePath{}},
            .stroke = stroke(2),
            .layer = {},
            .fill = SolidPaint{{1, 0, 0, 1}},
            .fill_gradient = {},
            .fill_rule = FillRule::EvenOdd},
       "q\n0 0 0 RG\n1.5 w\n1 0 0 rg\n0 750 m\n75 750 l\n75 675 l\nh\nB*\nQ\n"},
      {"even-odd fill only",
       Path{.commands = {MoveTo{0, 0}, LineTo{100, 0}, LineTo{100, 100}, ClosePath{}},
            .stroke = kNoStroke,
            .layer = {},
            .fill = SolidPaint{{1, 0, 0, 1}},
            .fill_gradient = {},
            .fill_rule = FillRule::EvenOdd},
       "q\n1 0 0 rg\n0 750 m\n75 750 l\n75 675 l\nh\nf*\nQ\n"},
      {"even-odd clip",
       ClipGroup{.children = {},
                 .clip = std::vector<PathCommand>{MoveTo{0, 0}, LineTo{100, 0}, LineTo{100, 100}, ClosePath{}},
                 .matrix = {},
                 .clip_rule = FillRule::EvenOdd},
       "q\n0 750 m\n75 750 l\n75 675 l\nW* n\nQ\n"},
      {"quadratic curve becomes a cubic", outline({MoveTo{0, 0}, QuadTo{30, 60, 90, 0}}, stroke(2)),
       "q\n0 0 0 RG\n1.5 w\n0 750 m\n15 720 37.5 720 67.5 750 c\nS\nQ\n"},
      {"group transform maps the points", Group{{Line{stroke(2), 0, 0, 100, 0}}, Matrix{1, 0, 0, 1, 100, 100}},
       "q\n0 0 0 RG\n1.5 w\n75 675 m\n150 675 l\nS\nQ\n"},
      {"current transform given by the caller", Line{stroke(2), 0, 0, 100, 0},
       "q\n0 0 0 RG\n1.5 w\n0 675 m\n75 675 l\nS\nQ\n", Matrix{1, 0, 0, 1, 0, 100}},
  };
  for (const ContentCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(content_of(c.primitive, 1000, c.m), c.expected);
  }
}

// Fill and stroke alpha together identify a graphics state, and colour plays no part: the green
// and the blue polygon both need fill 0.5 and stroke 0.25, so the second reuses the entry of the
// first.
TEST(PdfPathContent, TranslucentPaintsShareOneGraphicsState) {
  Group group{{Polygon{{{0, 0}, {10, 0}, {10, 10}}, stroke(2, 0.25f), SolidPaint{{0, 1, 0, 0.5f}}},
               Polygon{{{0, 0}, {20, 0}, {20, 20}}, stroke(2, 0.25f), SolidPaint{{0, 0, 1, 0.5f}}}},
              Matrix{}};
  const auto drawn = testing::draw_one(group);
  ASSERT_EQ(drawn.resources.alpha_states().size(), 1u);
  EXPECT_EQ(drawn.resources.alpha_states()[0], (std::pair{0.5f, 0.25f}));
}

// An arc whose end points coincide has no pieces, so a full turn converted in one go would vanish.
// Each half has distinct ends and gives two quarter curves, four in all, whichever way the sweep
// runs.
TEST(PdfPathContent, FullTurnArcIsDrawnAsTwoHalves) {
  for (double sweep : {2 * std::numbers::pi, -2 * std::numbers::pi}) {
    SCOPED_TRACE(sweep);
    const std::string content = content_of(Arc{stroke(2), 500, 500, 100, 50, 0, sweep});
    std::size_t curves = 0;
    for (std::size_t at = content.find(" c\n"); at != std::string::npos; at = content.find(" c\n", at + 1)) ++curves;
    EXPECT_EQ(curves, 4u) << content;
    // It starts and ends at angle 0, (600, 500) in page units: 450 375 in points.
    EXPECT_NE(content.find("450 375 m\n"), std::string::npos) << content;
    // The last curve returns to the start and S follows directly, so the outline is stroked
    // without a closing operator.
    EXPECT_NE(content.find(" 450 375 c\nS\n"), std::string::npos) << content;
  }
}

// Centre (100, 100) and radii 40 and 20 put the start at the rightmost point (140, 100), written
// as 105 675. Handles are about 0.5523 of the radius: 20 × 0.5523 × 0.75 = 8.284, which takes 675
// to 666.716.
TEST(PdfPathContent, EllipseIsFourCurvesClosed) {
  const std::string content = content_of(Ellipse{stroke(2), SolidPaint{{0, 0, 0, 1}}, 100, 100, 40, 20});
  EXPECT_EQ(content,
            "q\n0 0 0 RG\n1.5 w\n0 0 0 rg\n105 675 m\n105 666.716 91.569 660 75 660 c\n"
            "58.431 660 45 666.716 45 675 c\n45 683.284 58.431 690 75 690 c\n"
            "91.569 690 105 683.284 105 675 c\nh\nB\nQ\n");
}

void expect_near(Point actual, Point expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-9);
  EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

TEST(PdfArcToCubics, HalfCircleIsTwoQuarterPieces) {
  for (double radius : {50.0, 10.0}) {  // radii too small for the end points are raised to 50
    SCOPED_TRACE(radius);
    const auto pieces = arc_to_cubics({0, 0}, {100, 0}, radius, radius, 0, false, true);
    ASSERT_EQ(pieces.size(), 2u);
    expect_near(pieces[0].end, {50, -50});
    expect_near(pieces[1].end, {100, 0});
    // The handles of a circular piece of angle t are 4/3 × tan(t/4) × radius long. A quarter turn
    // makes t/4 equal to pi/8, so k is about 27.61 for the radius of 50 that both passes end up
    // with.
    const double k = 4.0 / 3.0 * std::tan(std::numbers::pi / 8) * 50;
    expect_near(pieces[0].control1, {0, -k});
    expect_near(pieces[0].control2, {50 - k, -50});
  }
}

// One radius near zero is enough to leave no pieces, and so are end points that almost coincide;
// 1e-7 already counts as zero for both.
TEST(PdfArcToCubics, DegenerateArcsHaveNoPieces) {
  EXPECT_TRUE(arc_to_cubics({0, 0}, {100, 0}, 0, 0, 0, false, true).empty());
  EXPECT_TRUE(arc_to_cubics({0, 0}, {100, 0}, 50, 1e-7, 0, false, true).empty());
  EXPECT_TRUE(arc_to_cubics({5, 5}, {5, 5 + 1e-7}, 50, 50, 0, false, true).empty());
  // A degenerate arc must still move the current point, so expand_arcs puts a line to its end in
  // its place. When the end is already the current point nothing is added and just the MoveTo
  // remains.
  const auto line = expand_arcs({MoveTo{0, 0}, ArcTo{false, true, 0, 0, 0, 100, 0}});
  ASSERT_EQ(line.size(), 2u);
  EXPECT_EQ(line[1], PathCommand(LineTo{100, 0}));
  EXPECT_EQ(expand_arcs({MoveTo{3, 3}, ArcTo{false, true, 0, 0, 0, 3, 3}}).size(), 1u);
}

TEST(PdfArcToCubics, LargeArcAndRotationFollowTheFlags) {
  // With radius 60 a chord of 100 spans 2 × asin(50/60), about 113 degrees, and the large-arc flag
  // picks the remaining 247. At no more than a quarter turn per piece that takes three curves; the
  // small arc would need two.
  const auto large = arc_to_cubics({0, 0}, {100, 0}, 60, 60, 0, true, true);
  EXPECT_EQ(large.size(), 3u);  // more than half a turn
  expect_near(large.back().end, {100, 0});
  // Turned by 90 degrees, the radius of 50 lies along the vertical chord of 100, which is then
  // exactly a diameter.
  const auto rotated = arc_to_cubics({0, 0}, {0, 100}, 50, 25, 90, false, false);
  ASSERT_FALSE(rotated.empty());
  expect_near(rotated.back().end, {0, 100});
}

TEST(PdfPointRuns, CommandsBecomeRunsWithHandleFlags) {
  const auto runs = path_to_point_runs({QuadTo{30, 60, 90, 0}, ClosePath{}, ClosePath{}, LineTo{5, 5}, MoveTo{7, 7}});
  ASSERT_EQ(runs.size(), 3u);
  // The quadratic starts at the current point (0, 0); its control points are two thirds of the way.
  ASSERT_EQ(runs[0].points.size(), 4u);
  EXPECT_TRUE(runs[0].closed);
  // In this curve the flag is set on the points that a control point follows: the start and the
  // first control point, but not the second one or the end.
  const RunPoint expected[] = {{{0, 0}, true}, {{20, 40}, true}, {{50, 40}, false}, {{90, 0}, false}};
  for (int i = 0; i < 4; ++i) {
    expect_near(runs[0].points[i].point, expected[i].point);
    EXPECT_EQ(runs[0].points[i].handle, expected[i].handle);
  }
  // After a close the current point is the subpath start; a second close does nothing.
  ASSERT_EQ(runs[1].points.size(), 2u);
  expect_near(runs[1].points[0].point, {0, 0});
  EXPECT_FALSE(runs[1].closed);
  // A move at the very end gives a run of one point.
  ASSERT_EQ(runs[2].points.size(), 1u);
}

TEST(PdfPathCommands, TransformAndPointListsMapEveryPoint) {
  const Matrix shift{1, 0, 0, 1, 10, 20};
  // An empty list gives no commands even when closing is asked for, so no ClosePath appears
  // without a subpath.
  EXPECT_EQ(points_to_commands({}, true, shift).size(), 0u);
  const auto closed = points_to_commands({{0, 0}, {1, 1}}, true, shift);
  ASSERT_EQ(closed.size(), 3u);
  EXPECT_EQ(closed[0], PathCommand(MoveTo{10, 20}));
  EXPECT_EQ(closed[1], PathCommand(LineTo{11, 21}));
  EXPECT_EQ(closed[2], PathCommand(ClosePath{}));
  // Control points have to be mapped like end points, or the curve would change shape; the scale
  // of 2 doubles all six numbers of the cubic.
  const auto moved = transform_commands({CubicTo{1, 2, 3, 4, 5, 6}, QuadTo{1, 1, 2, 2}}, Matrix{2, 0, 0, 2, 0, 0});
  EXPECT_EQ(moved[0], PathCommand(CubicTo{2, 4, 6, 8, 10, 12}));
  EXPECT_EQ(moved[1], PathCommand(QuadTo{2, 2, 4, 4}));
}

}  // namespace
}  // namespace tavro::pdf
