/*
 * Pins the SVG text written for small hand-built pages and, where text alone cannot prove the
 * drawing, renders it and measures the ink. Most tests pass primitives to body_svg, which puts
 * them on a sheet from sheet_of, calls page_to_svg and lets body_of cut the header away, so
 * expected strings hold just the definitions and the body. Tests that need resources, layers or
 * markups fill in a Page themselves. The piecewise writer is checked against page_to_svg as its
 * reference. Some tests depend on an installed font or tool and stop early without it.
 */
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <numbers>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include "core/svg/embedded_font_family.hpp"
#include "core/svg/page_svg.hpp"
#include "raster_compare.hpp"
#include "svg_render_check.hpp"
#include "tools/fixtures/ci_requirement.hpp"
#include "tools/fixtures/geometry_sheets.hpp"
#include "tools/fixtures/layer_content.hpp"
#include "tools/fixtures/peer_tool.hpp"
#include "tools/fixtures/scratch_dir.hpp"

namespace tavro {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr double kPi = std::numbers::pi;

// The fixed size of 100 by 50 gives the tests a known viewBox and background; a test that needs
// another size changes it on the returned page.
Page sheet_of(std::vector<Primitive> primitives) {
  Page page;
  page.name = "Planta";
  page.width = 100;
  page.height = 50;
  page.primitives = std::move(primitives);
  return page;
}

StrokeStyle stroke_of(double width, Color color = {0, 0, 0, 1}) {
  StrokeStyle stroke;
  stroke.width = width;
  stroke.color = color;
  return stroke;
}

// The text after the white background rectangle: the defs block and the body.
std::string body_of(const std::string& svg) {
  // The style block of embedded fonts stands before the background rectangle and is cut off with
  // the header, while the defs block stands after it and stays. Tests of fonts therefore look at
  // the whole SVG instead.
  const std::string rect_end = "fill=\"white\"/>\n";
  const auto start = svg.find(rect_end);
  const auto end = svg.rfind("</svg>\n");
  return svg.substr(start + rect_end.size(), end - start - rect_end.size());
}

std::string body_svg(std::vector<Primitive> primitives, bool raster = false, double pixels_per_unit = 1) {
  return body_of(page_to_svg(sheet_of(std::move(primitives)), raster, pixels_per_unit));
}

// With a clip, the group is cut to the triangle 0,0 10,0 10,10, whose path text returns in the
// expected strings. The default matrix is the identity, for which a clip group writes no transform
// attribute.
ClipGroup clip_group(std::vector<Primitive> children, bool with_clip, Matrix matrix = {}) {
  ClipGroup group;
  group.children = std::move(children);
  if (with_clip) group.clip = std::vector<PathCommand>{MoveTo{0, 0}, LineTo{10, 0}, LineTo{10, 10}, ClosePath{}};
  group.matrix = matrix;
  return group;
}

// A width of 2 is above the hairline limit, so the text of this line carries neither a replaced
// width nor a vector-effect. Tests that nest it in groups can then expect the same string
// everywhere.
const Line kLine{stroke_of(2), 0, 0, 10, 10};
const char* const kLineSvg = R"s(<line x1="0" y1="0" x2="10" y2="10" stroke="#000000" stroke-width="2" />)s";

TEST(PageSvg, WholeDocumentOfASimplePage) {
  Page page = sheet_of({kLine});
  page.name = "A & <B>";
  // A shape at the top level is followed directly by the closing tag, with no newline between
  // them; inside a group a newline does follow the last shape. Exact comparisons depend on this.
  EXPECT_EQ(page_to_svg(page, false),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\"\n"
            "     width=\"100\" height=\"50\"\n"
            "     viewBox=\"0 0 100 50\"\n"
            "     preserveAspectRatio=\"xMidYMid meet\"\n"
            "     style=\"background:white\">\n"
            "<title>A &amp; &lt;B&gt;</title>\n"
            "<rect x=\"0\" y=\"0\" width=\"100\" height=\"50\" fill=\"white\"/>\n" +
                std::string(kLineSvg) + "</svg>\n");
}

TEST(PageSvg, ViewBoxFromPageSizeContentOrFallback) {
  struct Case {
    const char* name;
    double width, height;
    std::vector<Primitive> top, layer;
    const char* view_box;
  };
  // The page size counts only if both sides are positive, so 0 by 100 and 100 by -1 both fall back
  // to the box of the content, and 800 by 600 stands in when there is none. The ellipse at 10,10
  // with radii 5 and 2 spans 5 to 15 and 8 to 12, hence "5 8 10 4". The line from y 2 to 20.00004
  // is 18.00004 high, which four decimals round to 18.
  const Case cases[] = {
      {"rounded page size", 210.123456, 297, {}, {}, "0 0 210.1235 297"},
      {"no size, content only in layers", 0, 100, {}, {kLine}, "0 0 10 10"},
      {"no size, no content", 0, 100, {}, {}, "0 0 800 600"},
      {"no size, top-level content", 0, 0, {Line{{}, -5, 2, 10, 20.00004}}, {}, "-5 2 15 18"},
      {"negative height", 100, -1, {Ellipse{{}, {}, 10, 10, 5, 2}}, {}, "5 8 10 4"},
  };
  for (const Case& c : cases) {
    Page page = sheet_of(c.top);
    page.width = c.width;
    page.height = c.height;
    // The run is added even when the case has no layer content, so an empty run must not count as
    // content: the third case still has to reach the fallback size.
    page.primitives.push_back(fixtures::layer_run(page, "L", c.layer));
    EXPECT_THAT(page_to_svg(page, false), HasSubstr("viewBox=\"" + std::string(c.view_box) + "\"")) << c.name;
  }
  Page page = sheet_of({});
  page.width = 210.123456;
  EXPECT_THAT(page_to_svg(page, false), HasSubstr("width=\"210.1235\" height=\"50\""));
}

TEST(PageSvg, NumbersAreShortestPositionalText) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // No exponent is ever expected in these numbers: 1e21 is written with all its zeros and 1.5e-7
  // as 0.00000015. A negative zero keeps its sign.
  EXPECT_THAT(body_svg({Line{stroke_of(2), 1e21, -0.0, 0.1, 1.5e-7}}),
              HasSubstr(R"s(x1="1000000000000000000000" y1="-0" x2="0.1" y2="0.00000015")s"));
  EXPECT_THAT(body_svg({Line{stroke_of(2), nan, inf, -inf, 3}}), HasSubstr(R"s(x1="NaN" y1="inf" x2="-inf" y2="3")s"));
}

TEST(PageSvg, ColoursAndHairlines) {
  // Alpha chooses the notation: strictly between 0 and 1 it gives rgba with three decimals, at 1
  // upper-case hex, and at 0 "none", whatever the colour.
  EXPECT_THAT(body_svg({Line{stroke_of(2, {1, 0, 0, 0.5}), 0, 0, 1, 1}}), HasSubstr("stroke=\"rgba(255,0,0,0.500)\""));
  EXPECT_THAT(body_svg({Line{stroke_of(2, {1, 0, 0, 1}), 0, 0, 1, 1}}), HasSubstr("stroke=\"#FF0000\""));
  EXPECT_THAT(body_svg({Line{stroke_of(2, {1, 0, 0, 0}), 0, 0, 1, 1}}), HasSubstr("stroke=\"none\""));

  struct Case {
    double width;
    bool raster;
    Matrix group;
    const char* attributes;
    double pixels_per_unit = 1;
  };
  // Raster strokes are at least one pixel wide, written in the units of the group: 1 / (pixels per
  // unit * group scale). At 3.125 pixels that is 0.32, under a group scaling by 0.5 it is 0.64,
  // and at 0.5 pixels it is 2. For display the scaled width decides: 0.25 * 4 = 1 is still a
  // hairline, 0.5 * 4 = 2 is not. A group scaling by 0 offers no scale to divide by, and 1 is
  // written.
  const Case cases[] = {
      {0.1, false, {}, R"s(stroke-width="0.5" vector-effect="non-scaling-stroke" />)s"},
      {0.1, true, {}, R"s(stroke-width="1" />)s"},
      // Width 0 is a hairline by name, at every scale.
      {0, false, {}, R"s(stroke-width="0.5" vector-effect="non-scaling-stroke" />)s"},
      {0, true, {}, R"s(stroke-width="1" />)s"},
      {0, false, {4, 0, 0, 4, 0, 0}, R"s(stroke-width="0.5" vector-effect="non-scaling-stroke" />)s"},
      {3, false, {}, R"s(stroke-width="3" />)s"},
      // Under a group scaling by 4 a width of 0.25 is one unit: still hair-thin.
      {0.25, true, {4, 0, 0, 4, 0, 0}, R"s(stroke-width="0.25" />)s"},
      {0.25, false, {4, 0, 0, 4, 0, 0}, R"s(stroke-width="0.5" vector-effect="non-scaling-stroke" />)s"},
      {0.5, false, {4, 0, 0, 4, 0, 0}, R"s(stroke-width="0.5" />)s"},
      // A shrinking group: the raster width is still one page unit, not a quarter of one.
      {1, true, {0.25, 0, 0, 0.25, 0, 0}, R"s(stroke-width="4" />)s"},
      {1, true, {0, 0, 0, 0, 0, 0}, R"s(stroke-width="1" />)s"},
      // At 3.125 pixels to the unit (300 dpi) only a stroke thinner than a pixel is widened, to one.
      {0.3, true, {}, R"s(stroke-width="0.32" />)s", 3.125},
      {0.6, true, {}, R"s(stroke-width="0.6" />)s", 3.125},
      {0, true, {}, R"s(stroke-width="0.32" />)s", 3.125},
      {0.3, true, {0.5, 0, 0, 0.5, 0, 0}, R"s(stroke-width="0.64" />)s", 3.125},
      {0.6, true, {}, R"s(stroke-width="2" />)s", 0.5},
      // The display SVG does not depend on the pixels.
      {0.6, false, {}, R"s(stroke-width="0.5" vector-effect="non-scaling-stroke" />)s", 3.125},
  };
  for (const Case& c : cases) {
    // A case that gives {} as its matrix gets the identity, so its stroke is judged at the plain
    // page scale.
    Group group;
    group.matrix = c.group;
    group.children = {Line{stroke_of(c.width), 0, 0, 1, 1}};
    EXPECT_THAT(body_svg({group}, c.raster, c.pixels_per_unit), HasSubstr(c.attributes))
        << c.width << " raster " << c.raster << " at " << c.pixels_per_unit;
  }

  // A dashed hairline scales with the drawing, so its dashes stay in page units.
  StrokeStyle dashed_hairline = stroke_of(0.1);
  dashed_hairline.dash = {26.5, 26.5};
  EXPECT_THAT(body_svg({Line{dashed_hairline, 0, 0, 1, 1}}),
              HasSubstr(R"s(stroke-width="0.5" stroke-dasharray="26.5,26.5" />)s"));

  StrokeStyle styled = stroke_of(2);
  styled.dash = {4, 1.5};
  styled.line_cap = LineCap::Round;
  styled.line_join = LineJoin::Bevel;
  // Dash, cap and join come after the fill and are written only when they differ from the
  // defaults, which is why the other expected strings in these tests lack them.
  EXPECT_THAT(body_svg({Polyline{{{0, 0}, {1, 2}}, styled, false}}),
              HasSubstr(R"s(<polyline points="0,0 1,2" stroke="#000000" stroke-width="2" fill="none")s"
                        R"s( stroke-dasharray="4,1.5" stroke-linecap="round" stroke-linejoin="bevel" />)s"));
}

// Shapes in a row whose strokes differ only slightly (in scale, in the sign of a zero, in one
// attribute) are each written as they are alone.
TEST(PageSvg, EachShapeInARowHasTheStrokeItHasAlone) {
  const StrokeStyle hairline = stroke_of(0.25);
  // Negative zero compares equal to zero but is printed as "-0", so a plain equality test between
  // two strokes does not prove that their text is the same.
  const StrokeStyle unseen_zero = stroke_of(0.0, {0, 0, 0, 0}), unseen_minus_zero = stroke_of(-0.0, {0, 0, 0, 0});
  StrokeStyle dashed = stroke_of(2), dashed_minus_zero = stroke_of(2), round = stroke_of(2);
  dashed.dash = {0.0, 1};
  dashed_minus_zero.dash = {-0.0, 1};
  round.line_cap = LineCap::Round;
  // The same 0.25 line stands before, inside and after this group. In raster form it is widened to
  // 1 outside, but keeps 0.25 inside, where the scale of 4 already makes it one unit. Stroke text
  // carried over from the neighbour without regard to scale would fail here.
  Group scaled;
  scaled.matrix = {4, 0, 0, 4, 0, 0};
  scaled.children = {Line{hairline, 0, 0, 1, 1}};
  const std::vector<Primitive> row = {Line{hairline, 0, 0, 1, 1},      scaled,
                                      Line{hairline, 0, 0, 1, 1},      Line{unseen_zero, 0, 0, 1, 1},
                                      Line{unseen_minus_zero, 0, 0, 1, 1}, Line{dashed, 0, 0, 1, 1},
                                      Line{dashed_minus_zero, 0, 0, 1, 1}, Line{stroke_of(2), 0, 0, 1, 1},
                                      Line{round, 0, 0, 1, 1},          Line{stroke_of(2, {1, 0, 0, 1}), 0, 0, 1, 1}};
  for (const bool raster : {false, true}) {
    std::string alone;
    // Joining the separate bodies is a fair reference because no shape in the row has a clip or
    // gradient: there is no defs block and no running number that would depend on the shapes
    // before it.
    for (const Primitive& shape : row) alone += body_svg({shape}, raster);
    EXPECT_EQ(body_svg(row, raster), alone) << "raster " << raster;
  }
}

TEST(PageSvg, ShapeElements) {
  // A closed polyline becomes a polygon element, yet stays unfilled.
  EXPECT_EQ(body_svg({Polyline{{{0, 0}, {1, 2}, {3, 4}}, stroke_of(2), true}}),
            R"s(<polygon points="0,0 1,2 3,4" stroke="#000000" stroke-width="2" fill="none" />)s");
  EXPECT_EQ(body_svg({Polygon{{{0, 0}, {1, 2}}, stroke_of(2), SolidPaint{{0, 0, 1, 1}}}}),
            R"s(<polygon points="0,0 1,2" stroke="#000000" stroke-width="2" fill="#0000FF" />)s");
  // A default-constructed gradient as the ellipse's fill comes out as "none", and no definition is
  // written for it.
  EXPECT_EQ(body_svg({Ellipse{stroke_of(2), LinearGradient{}, 1, 2, 3, 4}}),
            R"s(<ellipse cx="1" cy="2" rx="3" ry="4" stroke="#000000" stroke-width="2" fill="none" />)s");
  Path path;
  path.stroke = stroke_of(2);
  // ArcTo takes its two flags first, large arc and then sweep, whereas path text wants them after
  // the radii and the rotation: true, false, 5, 6, 30, 7, 8 becomes "A5,6 30 1 0 7,8". Every
  // command leaves a trailing space, also the last.
  path.commands = {MoveTo{0, 0}, LineTo{1, 0}, QuadTo{1, 1, 2, 2}, CubicTo{1, 2, 3, 4, 5, 6},
                   ArcTo{true, false, 5, 6, 30, 7, 8}, ClosePath{}};
  EXPECT_EQ(body_svg({path}),
            R"s(<path d="M0,0 L1,0 Q1,1 2,2 C1,2 3,4 5,6 A5,6 30 1 0 7,8 Z " stroke="#000000" stroke-width="2" fill="none" />)s");
}

TEST(PageSvg, EvenOddPathsAndClipsSayTheirRule) {
  Path ring;
  ring.stroke = stroke_of(2);
  ring.fill = SolidPaint{{0, 0, 0, 1}};
  ring.fill_rule = FillRule::EvenOdd;
  ring.commands = {MoveTo{0, 0}, LineTo{9, 0}, LineTo{9, 9}, ClosePath{}};
  EXPECT_EQ(body_svg({ring}),
            R"s(<path d="M0,0 L9,0 L9,9 Z " stroke="#000000" stroke-width="2" fill="#000000" fill-rule="evenodd" />)s");
  // Inside a clipPath the rule is named by clip-rule, not fill-rule. The nonzero rule is the SVG
  // default and is left unwritten, as the last check shows.
  ClipGroup group = clip_group({kLine}, true);
  group.clip_rule = FillRule::EvenOdd;
  EXPECT_THAT(body_svg({group}), HasSubstr(R"s(<path d="M0,0 L10,0 L10,10 Z " clip-rule="evenodd"/>)s"));
  EXPECT_THAT(body_svg({clip_group({kLine}, true)}), Not(HasSubstr("clip-rule")));
}

TEST(PageSvg, ArcEndsAndFlags) {
  // The end point is computed and not snapped to the axis: x is 10 * cos(pi / 2), about 6.12e-16,
  // written out in full. The expected text is split in two so that the last digits of that number
  // stay free.
  const std::string quarter = body_svg({Arc{stroke_of(2), 0, 0, 10, 5, 0, kPi / 2}});
  EXPECT_THAT(quarter, HasSubstr(R"s(<path d="M 10,0 A 10,5 0 0 1 0.000000000000000612)s"));
  EXPECT_THAT(quarter, HasSubstr(R"s(,5" stroke="#000000" stroke-width="2" fill="none" />)s"));
  // A sweep of 4 radians is more than half a turn, so the large-arc flag becomes 1.
  EXPECT_THAT(body_svg({Arc{stroke_of(2), 0, 0, 10, 5, 0, 4}}), HasSubstr(" A 10,5 0 1 1 "));
}

TEST(PageSvg, ArcSweepFlagFollowsTheSweepDirection) {
  // A negative sweep clears the second flag, while the large-arc flag depends on the size alone:
  // pi / 2 gives "0 0" and 4 gives "1 0".
  EXPECT_THAT(body_svg({Arc{stroke_of(2), 0, 0, 10, 10, 0, -kPi / 2}}), HasSubstr(" A 10,10 0 0 0 "));
  EXPECT_THAT(body_svg({Arc{stroke_of(2), 0, 0, 10, 10, 0, -4}}), HasSubstr(" A 10,10 0 1 0 "));
}

TEST(PageSvg, FullTurnArcIsWrittenAsTwoHalves) {
  struct Case {
    double sweep;
    const char* d;
  };
  // SVG draws nothing for an arc that ends where it starts, so a full turn is split at the
  // opposite point, -10,0. Its y is 5 * sin(pi), a tiny number whose sign follows the direction. A
  // sweep of -3 pi goes round more than once and is still written as one turn, with the sweep flag
  // at 0.
  const Case cases[] = {
      {2 * kPi, R"s(d="M 10,0 A 10,5 0 0 1 -10,0.0000000000000006123233995736766 A 10,5 0 0 1 10,0")s"},
      {-3 * kPi, R"s(d="M 10,0 A 10,5 0 0 0 -10,-0.0000000000000006123233995736766 A 10,5 0 0 0 10,0")s"},
  };
  for (const Case& c : cases) {
    const std::string svg = body_svg({Arc{stroke_of(2), 0, 0, 10, 5, 0, c.sweep}});
    EXPECT_THAT(svg, HasSubstr(c.d)) << c.sweep;
  }
}

TEST(PageSvg, ClipGroupsNumberedInWritingOrder) {
  EXPECT_EQ(body_svg({clip_group({kLine}, false)}), "<g>\n" + std::string(kLineSvg) + "\n</g>\n");

  // A plain Group writes its transform even for the identity, while a clip group leaves it out.
  // The outer group has no clip of its own, so clip0 belongs to the group inside it and clip1 to
  // the next one at the top level.
  Group outer;
  outer.matrix = {};
  outer.children = {clip_group({kLine}, true)};
  const std::string svg = body_svg({outer, clip_group({kLine}, true, {1, 0, 0, 1, 5, 0})});
  EXPECT_EQ(svg,
            "<defs>\n"
            "<clipPath id=\"clip0\"><path d=\"M0,0 L10,0 L10,10 Z \"/></clipPath>\n"
            "<clipPath id=\"clip1\"><path d=\"M0,0 L10,0 L10,10 Z \"/></clipPath>\n"
            "</defs>\n"
            "<g transform=\"matrix(1,0,0,1,0,0)\">\n"
            "<g clip-path=\"url(#clip0)\">\n" + std::string(kLineSvg) + "\n</g>\n\n</g>\n"
            "<g transform=\"matrix(1,0,0,1,5,0)\" clip-path=\"url(#clip1)\">\n" + std::string(kLineSvg) + "\n</g>\n");
}

TEST(PageSvg, NestedClipGroupsMergeOnlyWhenTheDrawingStaysTheSame) {
  const Matrix doubled{2, 0, 0, 2, 0, 0}, moved{1, 0, 0, 1, 5, 0};
  const std::string line = kLineSvg;
  struct Case {
    const char* name;
    ClipGroup group;
    std::string body;
  };
  // Folding takes the product of the matrices: a move by 5 inside a doubling group is a move by
  // 10, giving matrix(2,0,0,2,10,0), and the inner clip keeps its place because it is read in the
  // inner coordinates. An outer clip is read in the outer coordinates, so merging a move into its
  // group would shift the clip too. Two clips need two elements, since each element has one
  // clip-path.
  const Case cases[] = {
      {"outer without clip takes the product and the inner clip",
       clip_group({clip_group({kLine}, true, moved)}, false, doubled),
       "<g transform=\"matrix(2,0,0,2,10,0)\" clip-path=\"url(#clip0)\">\n" + line + "\n</g>\n"},
      {"inner without clip or transform folds into the outer",
       clip_group({clip_group({kLine}, false)}, true, doubled),
       "<g transform=\"matrix(2,0,0,2,0,0)\" clip-path=\"url(#clip0)\">\n" + line + "\n</g>\n"},
      {"two clips stay nested",
       clip_group({clip_group({kLine}, true)}, true),
       "<g clip-path=\"url(#clip0)\">\n<g clip-path=\"url(#clip1)\">\n" + line + "\n</g>\n\n</g>\n"},
      {"a transform under an outer clip stays nested",
       clip_group({clip_group({kLine}, false, moved)}, true),
       "<g clip-path=\"url(#clip0)\">\n<g transform=\"matrix(1,0,0,1,5,0)\">\n" + line + "\n</g>\n\n</g>\n"},
      {"three levels fold step by step",
       clip_group({clip_group({clip_group({kLine}, true, moved)}, false, doubled)}, false),
       "<g transform=\"matrix(2,0,0,2,10,0)\" clip-path=\"url(#clip0)\">\n" + line + "\n</g>\n"},
  };
  for (const Case& c : cases) {
    const std::string svg = body_svg({c.group});
    // Each case holds at least one clip, so a defs block is present; 8 is the length of its
    // closing tag with the newline.
    EXPECT_EQ(svg.substr(svg.find("</defs>\n") + 8), c.body) << c.name;
  }

  // Inside layers groups are written as they stand.
  Page page = sheet_of({});
  // At the top level this same pair, an outer group with neither clip nor transform around a
  // clipped one, would fold into a single element.
  page.primitives.push_back(fixtures::layer_run(page, "L", {clip_group({clip_group({kLine}, true)}, false)}));
  EXPECT_THAT(body_of(page_to_svg(page, false)), HasSubstr("<g>\n<g clip-path=\"url(#clip0)\">\n"));
}

TEST(PageSvg, ImagesAndPlaceholders) {
  // An image with the identity matrix is written bare, any other is wrapped in a group with its
  // transform. The third name matches no resource, so a grey rectangle with the image's box takes
  // its place, written without a transform.
  Page page = sheet_of({Image{"foto", 1, 2, 30, 40, {}}, Image{"foto", 0, 0, 1, 1, {2, 0, 0, 2, 0, 0}},
                        Image{"nenhuma", 1, 2, 3, 4, {2, 0, 0, 2, 0, 0}}});
  page.resources = {{"foto", SharedBytes({1, 2, 3}), "image/png", ResourceKind::Image}};
  EXPECT_EQ(body_of(page_to_svg(page, false)),
            R"s(<image x="1" y="2" width="30" height="40" href="data:image/png;base64,AQID" preserveAspectRatio="none"/>)s"
            R"s(<g transform="matrix(2,0,0,2,0,0)"><image x="0" y="0" width="1" height="1" href="data:image/png;base64,AQID" preserveAspectRatio="none"/></g>)s"
            R"s(<rect x="1" y="2" width="3" height="4" fill="#f0f0f0" stroke="#bbb" stroke-width="0.5"/>)s");
}

// The text of write_page_svg: its pieces joined, each checked to end after an ASCII byte.
std::string written_in_pieces(const Page& page, std::size_t& pieces) {
  // Every byte of a multi-byte UTF-8 character is 0x80 or above, so a piece that ends in a lower
  // byte cannot have cut a character in two. The count is reset on entry, which lets callers use
  // one variable for several calls.
  std::string joined;
  pieces = 0;
  write_page_svg(page, [&](std::string_view piece) {
    ++pieces;
    // An EXPECT does not stop the callback, so the next line tests for emptiness again: back() on
    // an empty view is undefined.
    EXPECT_FALSE(piece.empty());
    if (!piece.empty()) EXPECT_LT(static_cast<unsigned char>(piece.back()), 0x80);
    joined += piece;
  });
  return joined;
}

// A large sheet goes out in pieces, written again where an image shown before a piece was handed over
// shows again; a sheet whose SVG defines clips or gradients goes out whole, in one piece.
TEST(PageSvg, WrittenInPiecesItIsTheWholeDocument) {
  std::vector<Primitive> primitives{Image{"foto", 1, 2, 30, 40, {}}};
  // Each line has its own width and length, so no two neighbours share their text, and 20000 of
  // them are enough for more than one piece.
  for (int i = 0; i < 20000; ++i) primitives.push_back(Line{stroke_of(0.5 + i), 0, 0, i * 1.25, 10});
  Text label;
  // The accented letters and the dash take several bytes each, which gives the check on piece ends
  // something to catch.
  label.text = "Ação Nº 1 — ângulo";
  label.font_size = 3;
  primitives.push_back(Boxed<Text>(label));
  primitives.push_back(Image{"foto", 0, 0, 1, 1, {2, 0, 0, 2, 0, 0}});
  Page large = sheet_of(primitives);
  large.resources = {{"foto", SharedBytes({1, 2, 3}), "image/png", ResourceKind::Image}};
  ASSERT_TRUE(page_svg_in_pieces(large));
  std::size_t pieces = 0;
  EXPECT_EQ(written_in_pieces(large, pieces), page_to_svg(large, false));
  EXPECT_GT(pieces, 1u);

  Path gradient_path;
  gradient_path.commands = {MoveTo{0, 0}, LineTo{10, 0}, LineTo{10, 10}, ClosePath{}};
  gradient_path.fill_gradient = LinearGradient{{{{1, 0, 0, 0.5}, -1}, {{0, 2, 0, 1}, 0.25}}, 0, 0, 1, 0, true};
  // The first sheet hides its clip inside a plain group, so the decision has to look into nested
  // content and not just at the top level. Definitions stand ahead of the body in the text, so
  // nothing can go out before they are known.
  for (Page defining : {sheet_of({Group{{clip_group({kLine}, true)}, {}, {}}}), sheet_of({gradient_path})}) {
    EXPECT_FALSE(page_svg_in_pieces(defining));
    EXPECT_EQ(written_in_pieces(defining, pieces), page_to_svg(defining, false));
    EXPECT_EQ(pieces, 1u);
  }
  // A clip group without a clip defines nothing and does not prevent writing in pieces.
  Page no_clip = sheet_of({clip_group({kLine}, false)});
  EXPECT_TRUE(page_svg_in_pieces(no_clip));
  EXPECT_EQ(written_in_pieces(no_clip, pieces), page_to_svg(no_clip, false));
}

// A sheet of long lists is written in ranges on several threads, and a long list inside one of its
// groups in ranges of its own: the text is the one a single thread writes, piece by piece as whole.
TEST(PageSvg, LongListsWrittenOnThePoolGiveTheSingleThreadText) {
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  // A file that could not be opened reads as empty, so the emptiness test below also covers a font
  // that is not installed.
  const std::vector<std::uint8_t> program{std::istreambuf_iterator<char>(in), {}};
  if (program.empty()) SKIP_OR_FAIL_UNDER_CI("DejaVu Sans is not installed");
  Page page = sheet_of({});
  page.resources = {{"foto", SharedBytes({1, 2, 3}), "image/png", ResourceKind::Image},
                    {"f.ttf", SharedBytes(program), "font/ttf", ResourceKind::Font}};
  page.layer_refs = {{"k", "chave"}, {"h", "oculta"}};
  // The width repeats every seven lines, so neighbours differ while the same strokes keep coming
  // back.
  const auto lines = [](int count, double width) {
    std::vector<Primitive> list;
    for (int i = 0; i < count; ++i) list.push_back(Line{stroke_of(width + i % 7), 0, 0, i * 0.5, 10});
    return list;
  };
  // The returned runs are dropped: these calls matter through the page they are given, on which
  // the keys "k" and "h" above refer to "chave" and to the hidden "oculta".
  fixtures::layer_run(page, "chave", {});
  fixtures::layer_run(page, "oculta", {}, false);
  page.primitives = lines(10, 1);
  // Gives about 18000 top-level entries whose text depends on their surroundings: texts with and
  // without the sheet's font, lines on a shown or hidden layer, scaled groups and an image that
  // returns every 1000 rounds. Anything a range wrongly assumed about the entries before it would
  // change the text.
  for (int i = 0; i < 6000; ++i) {
    Text text;
    text.text = i % 2 ? "Ação" : "Aiw";
    text.font_uri = i % 3 ? "f.ttf" : "";
    text.font_size = 2;
    Line keyed{stroke_of(1), 0, 0, 1, i * 0.25};
    keyed.layer = i % 5 == 0 ? "h" : "k";
    page.primitives.push_back(Boxed<Text>(text));
    page.primitives.push_back(keyed);
    page.primitives.push_back(Group{lines(2, 3), {2, 0, 0, 2, 1, 1}, {}});
    if (i % 1000 == 0) page.primitives.push_back(Image{"foto", 0, 0, 1, 1, {2, 0, 0, 2, 0, 0}});
    // Holds for i = 0, 2500 and 5000. The long lists sit in a group, in a clip group and in a
    // layer run, so each kind of container is covered; the clip group has no clip, or the page
    // could not go out in pieces.
    if (i % 2500 == 0) {
      page.primitives.push_back(Group{lines(9000, 0.5), {3, 0, 0, 3, 0, 0}, {}});
      page.primitives.push_back(clip_group({Group{lines(5000, 2), {}, {}}}, false, {1, 0, 0, 1, 5, 5}));
      page.primitives.push_back(fixtures::layer_run(page, "L" + std::to_string(i), lines(5000, 1)));
    }
  }
  ASSERT_TRUE(page_svg_in_pieces(page));
  std::size_t pieces = 0;
  const std::string on_the_pool = written_in_pieces(page, pieces);
  // The limit lasts as long as this object, so it must be created after the text from the pool and
  // before the two serial ones.
  tbb::global_control one_thread(tbb::global_control::max_allowed_parallelism, 1);
  for (const std::string& serial : {written_in_pieces(page, pieces), page_to_svg(page, false)}) {
    // Finds the first difference so that a failure prints 80 characters from each side instead of
    // two very long texts.
    const auto differ = std::mismatch(on_the_pool.begin(), on_the_pool.end(), serial.begin(), serial.end());
    EXPECT_TRUE(differ.first == on_the_pool.end() && differ.second == serial.end())
        << "differ at " << differ.first - on_the_pool.begin() << ": "
        << on_the_pool.substr(differ.first - on_the_pool.begin(), 80) << "\n  instead of "
        << serial.substr(differ.second - serial.begin(), 80);
  }
}

TEST(PageSvg, TextRuns) {
  Text text;
  text.text = "abc";
  text.font_family = "Arial";
  text.x = 1;
  text.y = 2;
  text.font_size = 10;
  // After an unknown advance no later character is placed: "c" runs on from "b".
  text.advances = {std::nullopt, 200};
  EXPECT_EQ(body_svg({text}),
            R"s(<text y="2" font-size="10" font-family="Arial, sans-serif" fill="#000000">)s"
            R"s(<tspan x="1">a</tspan><tspan>b</tspan><tspan>c</tspan></text>)s");
  text.text = "abcd";
  // Advances are hundredths of the font size: with size 10, 100 moves from x 1 to 11 and 50 from
  // 11 to 16. The unknown third advance leaves "d" without a position, and the 30 after it has no
  // effect.
  text.advances = {100, 50, std::nullopt, 30};
  EXPECT_EQ(body_svg({text}),
            R"s(<text y="2" font-size="10" font-family="Arial, sans-serif" fill="#000000">)s"
            R"s(<tspan x="1">a</tspan><tspan x="11">b</tspan><tspan x="16">c</tspan><tspan>d</tspan></text>)s");
  text.text = "abc";
  text.advances = {std::nullopt, 200};

  Text plain = text;
  plain.text = "é<&";
  // A list without a single known advance places nothing, so the text is written as one run and x
  // moves to the text element. The embedded family is named from the font's path even though this
  // sheet has no such resource.
  plain.advances = {std::nullopt};
  plain.font_uri = "/Resources/Fonts/Arial-Bold.odttf";
  plain.matrix = {1, 0, 0, 1, 3, 4};
  EXPECT_EQ(body_svg({plain}),
            R"s(<g transform="matrix(1,0,0,1,3,4)"><text x="1" y="2" font-size="10")s"
            R"s( font-family="&apos;embedded_Arial_Bold&apos;, Arial, sans-serif" fill="#000000">é&lt;&amp;</text></g>)s");

  Text spaced = text;
  // Advances count characters and not bytes: "ñ" takes two bytes in UTF-8 but one advance, and 50
  // hundredths of size 10 put "b" at 6.
  spaced.text = "ñb";
  spaced.advances = {50};
  EXPECT_THAT(body_svg({spaced}), HasSubstr(R"s(<tspan x="1">ñ</tspan><tspan x="6">b</tspan>)s"));

  // An empty text that still has advances writes nothing at all, whereas one without advances
  // writes an empty element.
  Text empty = text;
  empty.text = "";
  EXPECT_EQ(body_svg({empty}), "");
  empty.advances.clear();
  EXPECT_EQ(body_svg({empty}), R"s(<text x="1" y="2" font-size="10" font-family="Arial, sans-serif" fill="#000000"></text>)s");
}

// A text set larger than the font engine sizes glyphs (65535 pixels), directly or under a matrix that
// scales it up, is left out of the raster SVG; the viewer's SVG keeps it, and a large text that fits stays.
TEST(PageSvg, TextsTooLargeForTheFontEngineAreLeftOutOfTheRasterSvg) {
  Text text;
  text.text = "Corte";
  text.font_family = "Helvetica";
  struct Case {
    double font_size;
    Matrix matrix;
    bool rastered;
  };
  // The size that counts is the font size times the scale of the matrix: 100 * 700 = 70000 is
  // above 65535 and is left out, 100 * 400 = 40000 stays, although both have the same font size.
  for (const Case& c : {Case{93'333, {}, false}, Case{100, {700, 0, 0, 700, 0, 0}, false},
                        Case{60'000, {}, true}, Case{100, {400, 0, 0, 400, 0, 0}, true}}) {
    SCOPED_TRACE(c.font_size * c.matrix.a);
    text.font_size = c.font_size;
    text.matrix = c.matrix;
    EXPECT_THAT(body_svg({text}), HasSubstr(">Corte</text>"));
    if (c.rastered) EXPECT_THAT(body_svg({text}, true), HasSubstr(">Corte</text>"));
    else EXPECT_EQ(body_svg({text}, true), "");
  }
}

// Where a text gives no advance its character moves the next by its glyph's advance in the sheet's
// font: the glyph the text names, else the character's (DejaVu Sans: "A", glyph 36, is 1401/2048 em
// wide, "i" 569/2048); without the font the text runs on as the font renderer places it.
// A text drawn in a system face takes the weight and slant its family's words ask for, as the vector
// PDF takes a bold or italic standard font; the sheet's own font is drawn as it is. A name the CSS
// grammar refuses unquoted is quoted, or librsvg drops the list and draws serif.
TEST(PageSvg, FamilyWordsGiveSystemFacesTheirWeightAndStyle) {
  // Each pattern runs on to the word "fill", so an unwanted weight or style in between would fail
  // it. "Courier 10 Pitch" needs quotes because a CSS identifier cannot start with a digit, as its
  // second word does.
  const std::pair<const char*, const char*> cases[] = {
      {"Arial Bold", R"s(font-family="Arial Bold, sans-serif" font-weight="bold" fill)s"},
      {"Times New Roman Bold Italic",
       R"s(font-family="Times New Roman Bold Italic, serif" font-weight="bold" font-style="italic" fill)s"},
      {"Segoe UI Oblique", R"s(font-family="Segoe UI Oblique, sans-serif" font-style="italic" fill)s"},
      {"Courier 10 Pitch", R"s(font-family="&apos;Courier 10 Pitch&apos;, monospace" fill)s"},
  };
  for (const auto& [family, attributes] : cases) {
    Text text;
    text.text = "A";
    text.font_family = family;
    EXPECT_THAT(body_svg({text}), HasSubstr(attributes)) << family;
  }
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  const std::vector<std::uint8_t> program{std::istreambuf_iterator<char>(in), {}};
  // The system faces have been checked by now, so a missing font skips just the part about the
  // sheet's own font.
  if (program.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
  Text own;
  own.text = "A";
  own.font_family = "Arial Bold";
  own.font_uri = "f.ttf";
  Page page = sheet_of({own});
  page.resources = {{"f.ttf", SharedBytes(program), "font/ttf", ResourceKind::Font}};
  // The family still says "Bold" here, yet no font-weight is expected, since the embedded font
  // comes first in the list.
  EXPECT_THAT(body_of(page_to_svg(page, false)),
              HasSubstr(R"s(font-family="&apos;embedded_f&apos;, Arial Bold, sans-serif" fill)s"));
}

TEST(PageSvg, CharactersWithoutAdvanceTakeTheirGlyphsFromTheSheetsFont) {
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  const std::vector<std::uint8_t> program{std::istreambuf_iterator<char>(in), {}};
  if (program.empty()) SKIP_OR_FAIL_UNDER_CI("DejaVu Sans is not installed");
  Text text;
  text.text = "Aiw";
  text.font_family = "Arial";
  text.font_uri = "f.ttf";
  text.x = 1;
  // At this size one of the font's 2048 units is a hundredth of a page unit: "A" moves x from 1 to
  // 15.01 and "i" on to 20.7. A given advance of 50 adds 10.24 instead, reaching 25.25. Naming
  // glyph 36 for "i" adds the width of "A" again, reaching 29.02.
  text.font_size = 20.48;
  const struct {
    std::vector<std::optional<double>> advances;
    std::vector<std::optional<std::uint16_t>> glyphs;
    const char* spans;
  } cases[] = {
      {{}, {}, R"s(<tspan x="1">A</tspan><tspan x="15.01">i</tspan><tspan x="20.7">w</tspan>)s"},
      {{std::nullopt, 50}, {}, R"s(<tspan x="1">A</tspan><tspan x="15.01">i</tspan><tspan x="25.25">w</tspan>)s"},
      {{}, {std::nullopt, 36}, R"s(<tspan x="1">A</tspan><tspan x="15.01">i</tspan><tspan x="29.02">w</tspan>)s"},
  };
  for (const auto& c : cases) {
    text.advances = c.advances;
    text.glyphs = c.glyphs;
    Page page = sheet_of({text});
    page.resources = {{"f.ttf", SharedBytes(program), "font/ttf", ResourceKind::Font}};
    EXPECT_THAT(body_of(page_to_svg(page, false)), HasSubstr(c.spans));
    // Without the font the width of "A" is unknown. A text with no advances becomes one plain run,
    // and one with a later advance keeps its spans, but "i" loses its position.
    page.resources.clear();
    EXPECT_THAT(body_of(page_to_svg(page, false)), HasSubstr(c.advances.empty() ? ">Aiw</text>" : "<tspan>i</tspan>"));
  }
}

// The rightmost inked column of the sheet drawn at 4 px per unit, or -1 without ink.
int rightmost_ink(const Page& page) {
  const auto image = testing::render_svg_gray(page_to_svg(page, false), 400, 200);
  int right = -1;
  // Each row starts one column past the best found so far, so the result can only grow. Pixels of
  // 128 and lighter, such as faint anti-aliasing, do not count as ink.
  for (int y = 0; y < image.height; ++y)
    for (int x = right + 1; x < image.width; ++x)
      if (image.pixels[static_cast<std::size_t>(y * image.width + x)] < 128) right = x;
  return right;
}

TEST(PageSvg, SpacesBetweenPlacedCharactersKeepTheirWidth) {
  Text text;
  text.font_family = "sans-serif";
  text.x = 5;
  text.y = 30;
  text.font_size = 20;
  // Placed spans after a known first advance, and one plain run.
  for (const auto& advances : {std::vector<std::optional<double>>{20}, std::vector<std::optional<double>>{}}) {
    text.advances = advances;
    text.text = "I    I";
    const int spaced = rightmost_ink(sheet_of({text}));
    text.text = "II";
    const int together = rightmost_ink(sheet_of({text}));
    // Rules out the -1 of a blank drawing, which would make the comparison below easy to pass.
    ASSERT_GT(together, 0);
    // The em is 80 pixels here, so 40 is half an em: if the four spaces were collapsed into one,
    // that one would have to be wider than this to pass.
    EXPECT_GT(spaced, together + 40) << advances.size();  // four spaces of a 20-unit font at 4 px per unit
  }
}

// The ink-weighted centre of each run of inked columns, left to right.
std::vector<double> stem_centres(const testing::GrayImage& image) {
  std::vector<double> centres;
  double weight = 0, moment = 0;
  // Goes one column past the right edge; that column reads no pixels and counts as blank, which
  // closes a run touching the edge.
  for (int x = 0; x <= image.width; ++x) {
    double column = 0;
    for (int y = 0; x < image.width && y < image.height; ++y)
      column += 255 - image.pixels[static_cast<std::size_t>(y * image.width + x)];
    // Any column that is not purely white belongs to a run, so two stems count separately only if
    // a fully white column lies between them.
    if (column > 0) {
      weight += column;
      moment += column * x;
    } else if (weight > 0) {
      centres.push_back(moment / weight);
      weight = moment = 0;
    }
  }
  return centres;
}

// A line of kLongLineCharacters stems placed 6 units apart, longer than any font's own advances.
constexpr int kLongLineCharacters = 150;
constexpr double kLongLinePitch = 6;

Page long_line_sheet() {
  Text text;
  text.font_family = "sans-serif";
  text.text = std::string(kLongLineCharacters, 'I');
  // 60 hundredths of the font size 10 are 6 units, the same as kLongLinePitch; change one and the
  // other must follow. The line ends near 5 + 150 * 6 = 905, inside the page width of 920.
  text.advances.assign(kLongLineCharacters, 60);
  text.x = 5;
  text.y = 20;
  text.font_size = 10;
  Page page = sheet_of({text});
  page.width = 920;
  page.height = 30;
  return page;
}

// librsvg lays out each placed character on its own: the last of a long line sits where the SVG
// says, as the first does, whatever the font's own advances.
TEST(PageSvg, LibrsvgDrawsEveryCharacterOfALongLineWhereItIsPlaced) {
  constexpr double kScale = 2;
  // The picture is the page of 920 by 30 times the scale of 2. The same scale goes to page_to_svg,
  // which fits the thinnest strokes to the pixels.
  const auto image = testing::render_svg_gray_at(page_to_svg(long_line_sheet(), true, kScale), 1840, 60, kScale);
  const std::vector<double> centres = stem_centres(image);
  // Must stop the test on a mismatch, since the loop indexes by character. Stems that merged or
  // went missing would show up here first.
  ASSERT_EQ(centres.size(), std::size_t{kLongLineCharacters});
  for (int k = 0; k < kLongLineCharacters; ++k)
    EXPECT_NEAR(centres[k] - centres[0], k * kLongLinePitch * kScale, 0.75) << "character " << k;
}

// The page SVG drawn into a PDF, as the real-file comparisons hand it to the PDF peers: a peer puts
// every glyph of the long line where the SVG says, within the 3 thousandths of the em cairo's glyph
// runs round to (its own widths lose up to a thousandth of the em a glyph).
TEST(PageSvg, ThePageSvgDrawnIntoAPdfKeepsEveryGlyphWhereItIsPlaced) {
  if (!fixtures::tool_available("mutool")) SKIP_OR_FAIL_UNDER_CI("mutool is not installed");
  const fixtures::ScratchDir dir;
  const auto pdf = dir.path() / "line.pdf";
  ASSERT_TRUE(testing::write_svg_as_pdf(page_to_svg(long_line_sheet(), true, 1), pdf));
  const std::string trace = fixtures::run_tool({"mutool", "trace", pdf.string()}).output;
  std::vector<double> starts;
  // Collects the x attribute of each glyph in the order of the trace; the 4 skips the characters
  // of the search text itself, up to the first digit.
  for (std::size_t at = trace.find("<g unicode="); at != std::string::npos; at = trace.find("<g unicode=", at + 1))
    starts.push_back(std::stod(trace.substr(trace.find(" x=\"", at) + 4)));
  ASSERT_EQ(starts.size(), std::size_t{kLongLineCharacters});
  // A page unit is a CSS pixel, 1/96 inch, against 1/72 inch for a point, hence 0.75. The pitch is
  // then 4.5 points, the em 7.5 and the tolerance 0.03 points, held even by the last glyph, 670.5
  // points from the first.
  constexpr double kPointsPerUnit = 0.75, kEmPoints = 10 * kPointsPerUnit;
  for (int k = 0; k < kLongLineCharacters; ++k)
    EXPECT_NEAR(starts[k] - starts[0], k * kLongLinePitch * kPointsPerUnit, 0.004 * kEmPoints) << "glyph " << k;
}

// Characters no XML document may hold would make librsvg refuse the whole sheet.
TEST(PageSvg, ForbiddenCharactersAreLeftOutOfTextsTitlesAndComments) {
  Text text;
  // The literal is split because a hex escape takes every hex digit that follows, and "b" is one;
  // the layer name below is split before its "e" for the same reason.
  text.text = "a\x01" "b\x1F";
  text.font_family = "Ar\x02ial";
  text.font_size = 10;
  text.advances = {100, 100};
  Text plain = text;
  // The copy without advances is written as one run and the other as placed spans, so both ways of
  // writing text are covered.
  plain.advances.clear();
  Page page = sheet_of({text, plain});
  page.name = "Planta\x07";
  page.primitives.push_back(fixtures::layer_run(page, "Lay\x0B" "er--", {kLine}));
  page.markups = {MeasurementMarkup{"5\x0Em", 0, 0, 1, 1, {}}, CommentMarkup{"nota\x10", 1, 1, {}}};
  const std::string svg = page_to_svg(page, false);
  // Newline is exempt because the writer itself puts it between elements; tab and carriage return,
  // though legal in XML, are not expected either.
  for (char c = 1; c < 0x20; ++c)
    if (c != '\n') EXPECT_EQ(svg.find(c), std::string::npos) << int(c);
  EXPECT_THAT(svg, HasSubstr("<title>Planta</title>"));
  EXPECT_THAT(svg, HasSubstr("<!-- Layer: Layer-_ -->"));
  const auto error = testing::svg_render_error(svg);
  EXPECT_FALSE(error) << *error;
}

TEST(PageSvg, LayersCommentsAndHiddenContent) {
  Page page = sheet_of({});
  Path keyed;
  keyed.stroke = stroke_of(2);
  keyed.layer = "k";
  keyed.commands = {MoveTo{0, 0}};
  Text keyed_text;
  keyed_text.text = "x";
  keyed_text.layer = "k";
  // The key leads to the hidden layer, so the path and the text that carry it vanish along with
  // the hidden run, which does not even leave its comment.
  page.layer_refs = {{"k", "oculta"}};
  page.primitives = {keyed, keyed_text, fixtures::layer_run(page, "a--b---c", {kLine}),
                     fixtures::layer_run(page, "oculta", {kLine}, false)};
  // XML forbids two hyphens in a row inside a comment, so from left to right the second of each
  // pair becomes an underscore: "---" turns into "-_-".
  EXPECT_EQ(body_of(page_to_svg(page, false)), "<!-- Layer: a-_b-_-c -->\n" + std::string(kLineSvg));
}

TEST(PageSvg, EmbeddedFonts) {
  Page page = sheet_of({});
  // The first font names no content type and is written as font/otf, the second keeps its own, and
  // the third has no bytes and gets no rule.
  page.resources = {{"/Resources/Fonts/Arial-Bold.odttf", SharedBytes({1, 2, 3}), "", ResourceKind::Font},
                    {"b.ttf", SharedBytes({4}), "font/ttf", ResourceKind::Font},
                    {"vazia.ttf", SharedBytes(), "font/ttf", ResourceKind::Font}};
  EXPECT_THAT(page_to_svg(page, false),
              HasSubstr("</title>\n<style>@font-face { font-family: 'embedded_Arial_Bold'; src: "
                        "url(data:font/otf;base64,AQID); }@font-face { font-family: 'embedded_b'; src: "
                        "url(data:font/ttf;base64,BA==); }</style>\n<rect"));
  EXPECT_THAT(page_to_svg(sheet_of({}), false), Not(HasSubstr("<style>")));

  // The name is the last path segment without its last extension, with hyphens turned into
  // underscores. Backslashes separate too, a trailing slash is ignored, a leading dot does not
  // start an extension, and a path with no usable segment gives "embedded". Texts must use the
  // same name as the font rule, or the font is not found.
  const std::pair<const char*, const char*> names[] = {
      {"", "embedded_embedded"},        {"//", "embedded_embedded"},     {"a/..", "embedded_embedded"},
      {"dir/Font-Name/", "embedded_Font_Name"}, {"C:\\f\\x-y.ttf", "embedded_x_y"}, {".hidden", "embedded_.hidden"},
      {"a.b.c", "embedded_a.b"},
  };
  for (const auto& [name, family] : names) EXPECT_EQ(svg::embedded_font_family(name), family) << name;
}

TEST(PageSvg, GradientDefinitions) {
  Path linear;
  linear.stroke = stroke_of(0);
  linear.commands = {MoveTo{0, 0}, LineTo{1, 1}};
  // Both stops are out of range on purpose of the check: the offset -1 is written as 0 and the
  // green of 2 as FF. The final flag chooses between userSpaceOnUse and objectBoundingBox.
  linear.fill_gradient = LinearGradient{{{{1, 0, 0, 0.5}, -1}, {{0, 2, 0, 1}, 0.25}}, 0, 0, 1, 0, true};
  Path solid = linear;
  solid.fill = SolidPaint{{0, 0, 1, 1}};
  solid.fill_gradient = SolidPaint{{1, 1, 1, 1}};
  Path radial = linear;
  radial.fill_gradient = RadialGradient{{{{0, 0, 0, 1}, 1}}, 5, 6, 7, 8, 9, 10, false};
  const std::string svg = body_svg({linear, solid, radial});
  // The solid path between the two gradients writes no definition but uses up a number, so the ids
  // are grad0 and grad2. Its colour comes from fill, not from the white in fill_gradient.
  EXPECT_THAT(svg, HasSubstr("<defs>\n<linearGradient id=\"grad0\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\" "
                             "gradientUnits=\"userSpaceOnUse\"><stop offset=\"0.000000\" stop-color=\"#FF0000\" "
                             "stop-opacity=\"0.5000\"/><stop offset=\"0.250000\" stop-color=\"#00FF00\" "
                             "stop-opacity=\"1.0000\"/></linearGradient>\n<radialGradient id=\"grad2\" cx=\"5\" "
                             "cy=\"6\" r=\"7\" fx=\"9\" fy=\"10\" gradientUnits=\"objectBoundingBox\"><stop "
                             "offset=\"1.000000\" stop-color=\"#000000\" stop-opacity=\"1.0000\"/></radialGradient>\n"
                             "</defs>\n"));
  EXPECT_THAT(svg, HasSubstr("fill=\"url(#grad0)\""));
  EXPECT_THAT(svg, HasSubstr("fill=\"#0000FF\""));
  EXPECT_THAT(svg, HasSubstr("fill=\"url(#grad2)\""));
}

TEST(PageSvg, Markups) {
  Page page = sheet_of({});
  page.markups = {MeasurementMarkup{"2,5 m -- <total>", 0, 0, 10, 4, {1, 0, 0, 1}},
                  CommentMarkup{"Rever & corrigir", 3, 4, {0, 0, 1, 0.5}}};
  // The measurement's label sits at the middle of its line, 5,2 for 0,0 to 10,4, and the comment's
  // text 5 units to the right of its circle. Double hyphens are altered only inside the XML
  // comment; the drawn label keeps them.
  EXPECT_EQ(body_of(page_to_svg(page, false)),
            "<!-- Medição: 2,5 m -_ &lt;total&gt; -->\n"
            "<line x1=\"0\" y1=\"0\" x2=\"10\" y2=\"4\" stroke=\"#FF0000\" stroke-width=\"1\" />\n"
            "<text x=\"5\" y=\"2\" font-size=\"10\" fill=\"#FF0000\">2,5 m -- &lt;total&gt;</text>"
            "<!-- Comentário -->\n"
            "<circle cx=\"3\" cy=\"4\" r=\"3\" fill=\"rgba(0,0,255,0.500)\" />\n"
            "<text x=\"8\" y=\"4\" font-size=\"10\" fill=\"rgba(0,0,255,0.500)\">Rever &amp; corrigir</text>");
}

TEST(PageSvg, RandomSheetsParseAndRender) {
  // The seeds are fixed, so the seed named in a failure message brings the same sheet back. The
  // layer and markup added to each sheet carry double hyphens, which would break the parse if they
  // reached an XML comment unchanged.
  for (std::uint32_t seed = 1; seed <= 8; ++seed) {
    Page page = fixtures::random_sheet(seed, 150);
    page.primitives.push_back(fixtures::layer_run(page, "a--b", {kLine}));
    page.markups = {MeasurementMarkup{"1--2", 0, 0, 1, 1, {}}};
    for (bool raster : {false, true}) {
      const auto error = testing::svg_render_error(page_to_svg(page, raster));
      EXPECT_FALSE(error) << "seed " << seed << ": " << *error;
    }
  }
}

}  // namespace
}  // namespace tavro
