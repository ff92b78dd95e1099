/*
 * Turns small hand-built pages into flat geometry records and checks them number by number:
 * outlines sampled into points, stroke and fill as CSS colours, bounding boxes, clips, images,
 * texts and fonts, in page coordinates. Helpers wrap one primitive in a page, run page_geometry on
 * it and hand back its single shape, with zero tolerance unless a test asks for thinning. The
 * later tests raise the tolerance and hold the thinning to fixed results and to a plain recursive
 * version kept here as a reference.
 */
#include <cmath>
#include <functional>
#include <numbers>
#include <random>

#include <gtest/gtest.h>

#include "core/geometry/page_geometry.hpp"
#include "tools/fixtures/geometry_sheets.hpp"
#include "tools/fixtures/layer_content.hpp"

namespace tavro {
namespace {

constexpr double kPi = std::numbers::pi;

Page sheet_of(std::vector<Primitive> primitives) {
  Page page;
  page.width = 100;
  page.height = 50;
  page.primitives = std::move(primitives);
  return page;
}

std::vector<GeomShape> shapes_of(const PageGeometry& geometry) {
  std::vector<GeomShape> shapes;
  for (const GeomPrimitive& record : geometry.prims) {
    if (const auto* shape = std::get_if<GeomShape>(&record)) shapes.push_back(*shape);
  }
  return shapes;
}

// The only shape of a sheet holding the one primitive.
GeomShape only_shape(Primitive primitive, double tolerance = 0) {
  const PageGeometry geometry = page_geometry(sheet_of({std::move(primitive)}), tolerance);
  // A failed EXPECT lets the function go on, as ASSERT cannot be used in a function that returns a
  // value; the empty case below then returns a default shape and does not read the front of an
  // empty vector.
  EXPECT_EQ(geometry.prims.size(), 1u);
  const auto shapes = shapes_of(geometry);
  return shapes.empty() ? GeomShape{} : shapes.front();
}

Path path_of(std::vector<PathCommand> commands) {
  Path path;
  path.commands = std::move(commands);
  return path;
}

Group scaled(double factor, Primitive child) {
  Group group;
  group.matrix = {factor, 0, 0, factor, 0, 0};
  group.children.push_back(std::move(child));
  return group;
}

// A curve is cut into one segment for about each 10 units of length, rounded up, and has one point
// more than segments: the arc of radius 100 over pi is 314 long, which makes 32 segments and 33
// points. Arcs stay between 2 and 48 segments, ellipses between 4 and 48, quadratics between 2 and
// 16, and cubics stop at 16 too. The larger radius gives the length, and the group's scale counts.
TEST(PageGeometry, SegmentCountsFollowLengthAndClampPerKind) {
  const double nan = std::nan("");
  struct Case {
    const char* name;
    Primitive primitive;
    std::size_t points;
  };
  const Case cases[] = {
      {"short arc at the minimum", Arc{{}, 0, 0, 10, 5, 0, kPi / 2}, 3},
      {"arc of length 314", Arc{{}, 0, 0, 100, 20, 0, kPi}, 33},
      {"long arc at the maximum", Arc{{}, 0, 0, 1000, 5, 0, 2 * kPi}, 49},
      {"arc with a NaN radius uses the other", Arc{{}, 0, 0, nan, 100, 0, kPi}, 33},
      {"arc with no usable length", Arc{{}, 0, 0, nan, nan, 0, kPi}, 3},
      {"arc scaled by its group", scaled(2, Arc{{}, 0, 0, 100, 20, 0, kPi / 4}), 17},
      {"arc under a matrix of scale 0", scaled(0, Arc{{}, 0, 0, 100, 20, 0, kPi}), 3},
      {"ellipse of radius 0", Ellipse{{}, {}, 5, 5, 0, 0}, 5},
      {"ellipse of length 62.8", Ellipse{{}, {}, 0, 0, 10, 2}, 8},
      {"large ellipse", Ellipse{{}, {}, 0, 0, 1000, 2}, 49},
      {"quadratic of length 100", path_of({MoveTo{0, 0}, QuadTo{50, 0, 100, 0}}), 11},
      {"tiny quadratic", path_of({MoveTo{0, 0}, QuadTo{0.1, 0, 0.2, 0}}), 3},
      {"long quadratic", path_of({MoveTo{0, 0}, QuadTo{500, 0, 1000, 0}}), 17},
      {"cubic of length 60", path_of({MoveTo{0, 0}, CubicTo{20, 0, 40, 0, 60, 0}}), 7},
      {"long cubic", path_of({MoveTo{0, 0}, CubicTo{100, 0, 100, 100, 0, 100}}), 17},
  };
  for (const Case& c : cases) {
    const GeomShape shape = only_shape(c.primitive);
    ASSERT_EQ(shape.sp.size(), 1u) << c.name;
    EXPECT_EQ(shape.sp[0].size(), c.points) << c.name;
  }
}

TEST(PageGeometry, ArcAndEllipsePointsLieOnTheCurve) {
  const GeomShape arc = only_shape(Arc{{}, 0, 0, 10, 5, 0, kPi / 2});
  EXPECT_DOUBLE_EQ(arc.sp[0].front().x, 10);
  EXPECT_NEAR(arc.sp[0].back().x, 0, 1e-12);
  EXPECT_DOUBLE_EQ(arc.sp[0].back().y, 5);

  const GeomShape ellipse = only_shape(Ellipse{{}, {}, 3, 4, 0, 0});
  for (const Point& p : ellipse.sp[0]) EXPECT_EQ(p, (Point{3, 4}));

  // The arc's centre at (7, 7) is mapped too: a scale of 0 brings the points to the origin, and a
  // shape is still made.
  const GeomShape scaled_arc = only_shape(scaled(0, Arc{{}, 7, 7, 10, 10, 0, kPi}));
  for (const Point& p : scaled_arc.sp[0]) EXPECT_EQ(p, (Point{0, 0}));
}

TEST(PageGeometry, EllipticalPathArcs) {
  // A half turn of radius 5 from (0, 0) to (10, 0), swept through negative y.
  const GeomShape half = only_shape(path_of({MoveTo{0, 0}, ArcTo{false, true, 5, 5, 0, 10, 0}}));
  // Path arcs get far more points than an Arc primitive of the same length, which at 15.7 units
  // would have 3. The half turn has 24 segments, so index 12 is its middle.
  ASSERT_EQ(half.sp[0].size(), 25u);
  for (const Point& p : half.sp[0]) EXPECT_NEAR(std::hypot(p.x - 5, p.y), 5, 1e-9);
  EXPECT_NEAR(half.sp[0][12].y, -5, 1e-9);
  EXPECT_NEAR(half.sp[0].back().x, 10, 1e-9);
  EXPECT_NEAR(half.sp[0].back().y, 0, 1e-9);

  // Radii too small for the chord grow until they fit: the same half turn.
  const GeomShape grown = only_shape(path_of({MoveTo{0, 0}, ArcTo{false, true, 1, 1, 0, 10, 0}}));
  ASSERT_EQ(grown.sp[0].size(), 25u);
  // A chord of 10 needs a radius of at least 5, so both radii of 1 become 5.
  EXPECT_NEAR(grown.sp[0][12].y, -5, 1e-9);

  // The other sweep direction bulges the other way; a large arc takes more than half the points.
  const GeomShape other = only_shape(path_of({MoveTo{0, 0}, ArcTo{false, false, 5, 5, 0, 10, 0}}));
  EXPECT_NEAR(other.sp[0][12].y, 5, 1e-9);
  // With radius 10 and a chord of 10 the small arc spans 60 degrees and the large one 300, hence
  // more points than the half turn above.
  const GeomShape large = only_shape(path_of({MoveTo{0, 0}, ArcTo{true, true, 10, 10, 0, 10, 0}}));
  EXPECT_GT(large.sp[0].size(), 25u);
  EXPECT_LE(large.sp[0].size(), 49u);
}

// Four arcs that cannot be built: the end equals the start, the end is within about 1e-13 of it,
// or one of the two radii is next to 0, in the last case with a negative sign. A straight segment
// takes the arc's place.
TEST(PageGeometry, DegenerateEllipticalPathArcsAreStraightSegments) {
  const std::vector<PathCommand> cases[] = {
      {MoveTo{10, 10}, ArcTo{false, true, 5, 5, 0, 10, 10}},
      {MoveTo{10, 10}, ArcTo{false, true, 5, 5, 0, 10 + 1e-13, 10}},
      {MoveTo{0, 0}, ArcTo{true, false, 1e-10, 5, 30, 10, 0}},
      {MoveTo{0, 0}, ArcTo{true, false, 5, -1e-10, 30, 10, 0}},
  };
  for (const auto& commands : cases) {
    const GeomShape shape = only_shape(path_of(commands));
    ASSERT_EQ(shape.sp.size(), 1u);
    ASSERT_EQ(shape.sp[0].size(), 2u);
    const auto& end = std::get<ArcTo>(commands[1]);
    EXPECT_EQ(shape.sp[0][1], (Point{end.x, end.y}));
  }
}

TEST(PageGeometry, PathSubPolylines) {
  const GeomShape two = only_shape(path_of({MoveTo{0, 0}, LineTo{1, 1}, MoveTo{5, 5}, LineTo{6, 6}}));
  ASSERT_EQ(two.sp.size(), 2u);
  EXPECT_EQ(two.sp[1], (std::vector<Point>{{5, 5}, {6, 6}}));

  // Without a MoveTo the first LineTo starts the outline at its own point; no point at the origin
  // is added.
  const GeomShape implicit = only_shape(path_of({LineTo{3, 4}, LineTo{5, 6}}));
  EXPECT_EQ(implicit.sp[0], (std::vector<Point>{{3, 4}, {5, 6}}));

  const GeomShape closed = only_shape(path_of({MoveTo{1, 1}, LineTo{4, 1}, LineTo{4, 4}, ClosePath{}}));
  EXPECT_EQ(closed.sp[0].back(), (Point{1, 1}));

  // A MoveTo with nothing drawn after it leaves no outline. The first path has no outline left and
  // so no record; the second keeps the one from (1, 1) to (2, 2).
  const PageGeometry nothing = page_geometry(
      sheet_of({path_of({MoveTo{0, 0}, MoveTo{1, 1}}), path_of({MoveTo{0, 0}, MoveTo{1, 1}, LineTo{2, 2}})}), 0);
  ASSERT_EQ(nothing.prims.size(), 1u);
  EXPECT_EQ(std::get<GeomShape>(nothing.prims[0]).sp.size(), 1u);
  EXPECT_TRUE(page_geometry(sheet_of({path_of({MoveTo{0, 0}, MoveTo{1, 1}})}), 0).prims.empty());
}

TEST(PageGeometry, StrokeAndFillDecideWhetherAShapeIsMade) {
  Polyline invisible{{{0, 0}, {1, 1}}, {}, false};
  invisible.stroke.color.a = 0;
  Polygon transparent{{{0, 0}, {1, 0}, {1, 1}}, {}, SolidPaint{{1, 0, 0, 0}}};
  transparent.stroke.color.a = 0;
  EXPECT_TRUE(page_geometry(sheet_of({invisible, transparent}), 0).prims.empty());

  const GeomShape dot = only_shape(Polyline{{{2, 3}}, {}, false});
  EXPECT_EQ(dot.sp, (std::vector<std::vector<Point>>{{{2, 3}}}));
  EXPECT_EQ(dot.bbox, (GeomBox{2, 3, 2, 3}));

  const double nan = std::nan("");
  // A point with one NaN coordinate is dropped from the box whole: neither the 5 nor the 3 beside
  // the NaNs widens it.
  const GeomShape gaps = only_shape(Polyline{{{1, 2}, {nan, 5}, {3, nan}, {0, 4}}, {}, false});
  EXPECT_EQ(gaps.bbox, (GeomBox{0, 2, 1, 4})) << "points that are not numbers are passed over";

  const GeomShape ring = only_shape(Polyline{{{0, 0}, {1, 0}, {1, 1}}, {}, true});
  EXPECT_EQ(ring.sp[0].size(), 4u);
  const GeomShape polygon = only_shape(Polygon{{{0, 0}, {1, 0}, {1, 1}}, {}, SolidPaint{{0, 0, 1, 1}}});
  EXPECT_EQ(polygon.sp[0].size(), 3u);
  EXPECT_EQ(polygon.fill, "#0000FF");

  Line dashed{{}, 0, 0, 10, 0};
  dashed.stroke.width = 1.5;
  dashed.stroke.dash = {2, 1};
  dashed.stroke.color = {1, 0, 0, 0.5};
  // The group's factor of 2 doubles the width, both dash lengths and the coordinates; the colour's
  // alpha of 0.5 turns the CSS value into the rgba form.
  const GeomShape doubled = only_shape(scaled(2, dashed));
  EXPECT_EQ(doubled.stroke, "rgba(255,0,0,0.500)");
  EXPECT_DOUBLE_EQ(doubled.sw, 3);
  EXPECT_EQ(doubled.dash, (std::vector<double>{4, 2}));
  EXPECT_EQ(doubled.bbox, (GeomBox{0, 0, 20, 0}));
  EXPECT_FALSE(doubled.fill);

  // Width 0 is a hairline, which the canvas draws at its thinnest line.
  Line hairline{{}, 0, 0, 10, 0};
  hairline.stroke.width = 0;
  const GeomShape thinnest = only_shape(scaled(2, hairline));
  EXPECT_EQ(thinnest.stroke, "#000000");
  EXPECT_EQ(thinnest.sw, 0);

  Path gradient = path_of({MoveTo{0, 0}, LineTo{1, 0}, LineTo{1, 1}});
  gradient.stroke.width = 0;
  gradient.fill = SolidPaint{{0, 1, 0, 1}};
  // The gradient outranks the solid green fill. Its first stop has alpha 0 and the result is none,
  // not the white of the second stop.
  gradient.fill_gradient = RadialGradient{{{{0, 0, 0, 0}, 0}, {{1, 1, 1, 1}, 1}}};
  EXPECT_EQ(only_shape(gradient).fill, "none");
}

TEST(PageGeometry, EachShapeHasItsOwnColourAmongLikeOnes) {
  const auto line_of = [](Color color) {
    Line line{{}, 0, 0, 10, 0};
    line.stroke.color = color;
    return line;
  };
  const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
  Polygon green{{{0, 0}, {1, 0}, {1, 1}}, {}, SolidPaint{{0, 1, 0, 1}}};
  green.stroke.color = red;
  const auto shapes =
      shapes_of(page_geometry(sheet_of({line_of(red), line_of(red), line_of(blue), green, line_of(blue)}), 0));
  std::vector<std::string> strokes;
  for (const GeomShape& shape : shapes) strokes.push_back(shape.stroke.value_or("-"));
  EXPECT_EQ(strokes, (std::vector<std::string>{"#FF0000", "#FF0000", "#0000FF", "#FF0000", "#0000FF"}));
  EXPECT_EQ(shapes[3].fill, "#00FF00");
}

TEST(PageGeometry, EvenOddMarksOnlyFilledShapes) {
  Path ring = path_of({MoveTo{0, 0}, LineTo{9, 0}, LineTo{9, 9}, ClosePath{}});
  ring.fill_rule = FillRule::EvenOdd;
  ring.fill = SolidPaint{{0, 0, 1, 1}};
  EXPECT_TRUE(only_shape(ring).even_odd);
  ring.fill = NoPaint{};
  EXPECT_FALSE(only_shape(ring).even_odd);
  ring.fill = SolidPaint{{0, 0, 1, 1}};
  ring.fill_rule = FillRule::NonZero;
  EXPECT_FALSE(only_shape(ring).even_odd);
}

TEST(PageGeometry, HiddenLayersAndLayerKeys) {
  Page page = sheet_of({});
  // Keys reach layers through these references. k9 has none, so the path keyed by it is drawn as
  // if it had no key.
  page.layer_refs = {{"k1", "Visível"}, {"k2", "Oculta"}};
  const Primitive shown_run = fixtures::layer_run(page, "Visível", {Line{{}, 0, 0, 1, 1}});
  const Primitive hidden_run = fixtures::layer_run(page, "Oculta", {Line{{}, 5, 5, 6, 6}}, false);
  const auto keyed = [](const char* key, double x) {
    Path path = path_of({MoveTo{x, 0}, LineTo{x, 1}});
    if (key) path.layer = key;
    return path;
  };
  Text hidden_text;
  hidden_text.text = "escondido";
  hidden_text.layer = "k2";
  page.primitives = {keyed("k1", 1), keyed("k2", 2), keyed("k9", 3), keyed(nullptr, 4), hidden_text, shown_run, hidden_run};

  const PageGeometry geometry = page_geometry(page, 0);
  std::vector<double> xs;
  for (const GeomShape& shape : shapes_of(geometry)) xs.push_back(shape.sp[0][0].x);
  // The numbers are the x of the first points: 2 is gone with k2, and so is the 5 of the hidden
  // run; the final 0 is the visible run's line.
  EXPECT_EQ(xs, (std::vector<double>{1, 3, 4, 0}));

  // Without the references no key names a layer, so nothing hides: a layer's group neither.
  page.layer_refs.clear();
  // Four paths, the text and the single line of each of the two runs.
  EXPECT_EQ(page_geometry(page, 0).prims.size(), 7u);
}

TEST(PageGeometry, ImagesMapTheUnitSquare) {
  Page page = sheet_of({});
  page.resources = {{"foto", SharedBytes({1, 2, 3}), "image/png", ResourceKind::Image},
                    {"vazia", SharedBytes(), "image/png", ResourceKind::Image}};
  Image image{"foto", 10, 20, 100, 50, {2, 0, 0, 3, 5, 6}};
  Group moved;
  moved.matrix = {1, 0, 0, 1, 1, 1};
  moved.children = {image};
  Image rotated{"foto", 0, 0, 10, 20, {0, 1, -1, 0, 0, 0}};
  page.primitives = {moved, rotated, Image{"vazia", 0, 0, 1, 1, {}}, Image{"ausente", 0, 0, 1, 1, {}}};

  const PageGeometry geometry = page_geometry(page, 0);
  // An image whose resource has no bytes, or whose name matches no resource, leaves no record.
  ASSERT_EQ(geometry.prims.size(), 2u);
  const auto& first = std::get<GeomImage>(geometry.prims[0]);
  EXPECT_EQ(*first.url, "data:image/png;base64,AQID");
  // The unit square is first sized and placed by the image, then mapped by its matrix, then by the
  // group: 100 times 2 gives 200, 50 times 3 gives 150, and the offsets are 10 * 2 + 5 + 1 = 26
  // and 20 * 3 + 6 + 1 = 67.
  EXPECT_EQ(first.m, (Matrix{200, 0, 0, 150, 26, 67}));
  EXPECT_EQ(first.bbox, (GeomBox{26, 67, 226, 217}));
  const auto& second = std::get<GeomImage>(geometry.prims[1]);
  // The quarter turn sends the width of 10 to y and the height of 20 to negative x, so the box
  // reaches from -20 to 0 across.
  EXPECT_EQ(second.m, (Matrix{0, 10, -20, 0, 0, 0}));
  EXPECT_EQ(second.bbox, (GeomBox{-20, 0, 0, 10}));
  EXPECT_EQ(second.url, first.url) << "one encoding shared by both records";
}

// The records' kinds in order: "clip", "end", "shape", "text" or "image".
std::vector<std::string> kinds_of(const PageGeometry& geometry) {
  std::vector<std::string> kinds;
  for (const GeomPrimitive& record : geometry.prims) {
    // The final branch takes whatever type is left, so a record kind added later would be reported
    // as an image until it gets a branch.
    kinds.push_back(std::visit(
        [](const auto& r) -> std::string {
          using T = std::decay_t<decltype(r)>;
          if constexpr (std::is_same_v<T, GeomClip>) return "clip";
          else if constexpr (std::is_same_v<T, GeomClipEnd>) return "end";
          else if constexpr (std::is_same_v<T, GeomShape>) return "shape";
          else if constexpr (std::is_same_v<T, GeomText>) return "text";
          else return "image";
        },
        record));
  }
  return kinds;
}

std::vector<PathCommand> square(double x0, double y0, double size) {
  return {MoveTo{x0, y0}, LineTo{x0 + size, y0}, LineTo{x0 + size, y0 + size}, LineTo{x0, y0 + size}, ClosePath{}};
}

Line stroked_line() { return Line{StrokeStyle{.dash = {}, .color = {0, 0, 0, 1}, .width = 1}, 0, 0, 10, 10}; }

TEST(PageGeometry, ClipGroupsBecomeClipRecordsAroundTheirContentInPageSpace) {
  Text label;
  label.text = "dentro";
  label.font_size = 5;
  ClipGroup inner{{stroked_line(), label}, square(2, 2, 4), {}, FillRule::EvenOdd};
  // The matrix doubles and then moves by (100, 50), and it applies to the group's own outline as
  // well as its content: corner (10, 10) goes to (120, 70), and the inner square from 2 to 6 spans
  // 104 to 112 across.
  ClipGroup outer{{inner, stroked_line()}, square(0, 0, 10), {2, 0, 0, 2, 100, 50}};
  const PageGeometry geometry = page_geometry(sheet_of({outer, stroked_line()}), 0);

  // Clips nest like brackets: an end closes the most recent clip still open, and the last shape
  // lies outside both.
  EXPECT_EQ(kinds_of(geometry),
            (std::vector<std::string>{"clip", "clip", "shape", "text", "end", "shape", "end", "shape"}));
  const auto& outer_clip = std::get<GeomClip>(geometry.prims[0]);
  EXPECT_EQ(outer_clip.sp, (std::vector<std::vector<Point>>{{{100, 50}, {120, 50}, {120, 70}, {100, 70}, {100, 50}}}));
  EXPECT_EQ(outer_clip.bbox, (GeomBox{100, 50, 120, 70}));
  EXPECT_FALSE(outer_clip.even_odd);
  const auto& inner_clip = std::get<GeomClip>(geometry.prims[1]);
  EXPECT_EQ(inner_clip.bbox, (GeomBox{104, 54, 112, 62})) << "the outer group's matrix maps the inner outline";
  EXPECT_TRUE(inner_clip.even_odd);
}

TEST(PageGeometry, ClipsThatCutNothingOrCutEverything) {
  Page page = sheet_of({});
  page.layers = {Layer{.name = "Oculta", .color = std::nullopt, .visible = false}};
  page.layer_refs = {{"k", "Oculta"}};
  Path hidden = path_of({MoveTo{0, 0}, LineTo{1, 1}});
  hidden.stroke.color = {0, 0, 0, 1};
  hidden.layer = "k";
  struct Case {
    const char* name;
    Primitive group;
    std::vector<std::string> kinds;
  };
  const Case cases[] = {
      {"a clip around hidden content leaves no record", ClipGroup{{hidden}, square(0, 0, 5), {}}, {}},
      {"nested clips around nothing leave no record",
       ClipGroup{{ClipGroup{{}, square(0, 0, 1), {}}}, square(0, 0, 5), {}}, {}},
      {"a clip group without an outline clips nothing", ClipGroup{{stroked_line()}, std::nullopt, {}}, {"shape"}},
      {"a plain group clips nothing", Group{{stroked_line()}, {}}, {"shape"}},
      {"an empty outline still clips, to nothing", ClipGroup{{stroked_line()}, std::vector<PathCommand>{}, {}},
       {"clip", "shape", "end"}},
  };
  for (const Case& c : cases) {
    page.primitives = {c.group};
    EXPECT_EQ(kinds_of(page_geometry(page, 0)), c.kinds) << c.name;
  }
}

TEST(PageGeometrySimplify, LeavesClipOutlinesWhole) {
  // A clip outline of many nearly collinear points; a thinned one would let content show past its edge.
  std::vector<PathCommand> outline{MoveTo{0, 0}};
  // The points swing by 0.5 every 5 units. Content and outline share this course, and at a
  // tolerance of 4 the swings are small enough to be dropped from the content.
  for (int i = 1; i <= 40; ++i) outline.push_back(LineTo{i * 5.0, (i % 2) * 0.5});
  outline.push_back(LineTo{200, 100});
  outline.push_back(ClosePath{});
  Polyline wavy{{}, StrokeStyle{.dash = {}, .color = {0, 0, 0, 1}, .width = 1}, false};
  for (int i = 0; i <= 40; ++i) wavy.points.push_back({i * 5.0, (i % 2) * 0.5});
  const Page page = sheet_of({ClipGroup{{wavy}, outline, {}}});
  const PageGeometry exact = page_geometry(page, 0), coarse = page_geometry(page, 4);
  EXPECT_EQ(std::get<GeomClip>(coarse.prims[0]), std::get<GeomClip>(exact.prims[0]));
  EXPECT_LT(std::get<GeomShape>(coarse.prims[1]).sp[0].size(), wavy.points.size()) << "the content is thinned";
  EXPECT_EQ(kinds_of(coarse), (std::vector<std::string>{"clip", "shape", "end"}));
}

TEST(PageGeometry, FontsAndTexts) {
  Page page = sheet_of({});
  // Two fonts share the name a, so they get one family name though their bytes differ, and both
  // are listed. An empty type becomes font/ttf, and the font without bytes is not listed.
  page.resources = {{"a", SharedBytes({0xFF}), "", ResourceKind::Font},
                    {"a", SharedBytes({0xFE}), "font/otf", ResourceKind::Font},
                    {"foobar", SharedBytes(), "font/ttf", ResourceKind::Font}};
  Text embedded;
  embedded.text = "A";
  embedded.font_uri = "a";
  embedded.font_family = "Arial";
  embedded.x = 1;
  embedded.font_size = 10;
  embedded.rotation = 1;
  // A quarter turn with scale 2 and offset (5, 5): the text's start (1, 0) lands at (5, 7) and
  // size 10 becomes 20.
  embedded.matrix = {0, 2, -2, 0, 5, 5};
  Text system = embedded;
  system.font_uri = "foobar";
  system.matrix = {};
  Text empty;
  page.primitives = {embedded, system, empty};

  const PageGeometry geometry = page_geometry(page, 0);
  ASSERT_EQ(geometry.fonts.size(), 2u);
  EXPECT_EQ(geometry.fonts[0], (GeomFont{"vfont-e40c292c", "data:font/ttf;base64,/w=="}));
  EXPECT_EQ(geometry.fonts[1], (GeomFont{"vfont-e40c292c", "data:font/otf;base64,/g=="}));
  ASSERT_EQ(geometry.prims.size(), 2u);
  const auto& turned = std::get<GeomText>(geometry.prims[0]);
  EXPECT_EQ(turned.fam, "vfont-e40c292c");
  EXPECT_DOUBLE_EQ(turned.x, 5);
  EXPECT_DOUBLE_EQ(turned.y, 7);
  EXPECT_DOUBLE_EQ(turned.fs, 20);
  EXPECT_DOUBLE_EQ(turned.rot, kPi / 2 + 1) << "the model's rotation turns the text on top of its matrix";
  EXPECT_EQ(turned.fill, "#000000");
  const auto& plain = std::get<GeomText>(geometry.prims[1]);
  EXPECT_EQ(plain.fam, "Arial, sans-serif") << "a font resource without data names no family";
  EXPECT_DOUBLE_EQ(plain.rot, 1);
}

// Sent by family, a font keeps its family and loses its program, which geometry_font finds again.
TEST(PageGeometry, FontsByFamilyCarryNoProgram) {
  Page page = sheet_of({});
  page.resources = {{"a", SharedBytes({0xFF}), "", ResourceKind::Font},
                    {"a", SharedBytes({0xFE}), "font/otf", ResourceKind::Font},
                    {"b", SharedBytes({0xFD}), "font/ttf", ResourceKind::Image},
                    {"c", SharedBytes(), "font/ttf", ResourceKind::Font}};
  Text text;
  text.text = "A";
  text.font_uri = "a";
  page.primitives = {text};

  const PageGeometry geometry = page_geometry(page, 0, GeomFonts::ByFamily);
  EXPECT_EQ(geometry.fonts, (std::vector<GeomFont>{{"vfont-e40c292c", ""}, {"vfont-e40c292c", ""}}));
  EXPECT_EQ(std::get<GeomText>(geometry.prims[0]).fam, "vfont-e40c292c");
  EXPECT_EQ(geometry.prims, page_geometry(page, 0).prims);

  const Resource* first = geometry_font(page, "vfont-e40c292c");
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->data.shares_with(page.resources[0].data)) << "the first of a family's fonts, as drawn";
  for (const std::string& other : {"vfont-" + std::string(8, '0'), std::string("a"), std::string()}) {
    EXPECT_EQ(geometry_font(page, other), nullptr) << other;
  }
  const std::string image_family = "vfont-e70c2de5", empty_family = "vfont-e60c2c52";
  EXPECT_EQ(geometry_font(page, image_family), nullptr) << "an image is no font";
  EXPECT_EQ(geometry_font(page, empty_family), nullptr) << "a font without data names no family";
}

TEST(PageGeometry, EmptyPageKeepsItsSize) {
  Page page;
  const PageGeometry geometry = page_geometry(page, 0.5);
  EXPECT_EQ(geometry.width, 841);
  EXPECT_EQ(geometry.height, 594);
  EXPECT_TRUE(geometry.prims.empty());
  EXPECT_TRUE(geometry.fonts.empty());
}

TEST(PageGeometrySimplify, ThinsOnlyAboveZeroToleranceAndFromFourPoints) {
  // The middle points lie on the chord at distance 0, yet they stay at tolerance 0, where no
  // thinning is done.
  const Polyline collinear{{{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {}, false};
  EXPECT_EQ(only_shape(collinear, 0).sp[0].size(), 4u);
  EXPECT_EQ(only_shape(collinear, 0.001).sp[0], (std::vector<Point>{{0, 0}, {3, 0}}));

  const Polyline three{{{0, 0}, {1, 0}, {2, 0}}, {}, false};
  EXPECT_EQ(only_shape(three, 10).sp[0].size(), 3u);

  const Polyline spike{{{0, 0}, {1, 0.1}, {2, 0}, {3, 0}}, {}, false};
  const GeomShape thinned = only_shape(spike, 0.5);
  EXPECT_EQ(thinned.sp[0], (std::vector<Point>{{0, 0}, {3, 0}}));
  EXPECT_EQ(thinned.bbox, (GeomBox{0, 0, 3, 0})) << "box follows the kept points";
  // The point (1, 0.1) is kept at distance 0.1, and (2, 0) is then about 0.04994 from the new
  // chord, just below 0.05, so it goes.
  EXPECT_EQ(only_shape(spike, 0.05).sp[0].size(), 3u) << "the point farther than the tolerance stays";

  // End points that coincide measure distances from the first point.
  const Polyline loop{{{0, 0}, {0.1, 0}, {5, 0}, {0.2, 0}, {0, 0}}, {}, false};
  // A chord of no length has no direction, hence the other measure. The point 5 away is kept, and
  // the points at 0.1 and 0.2 then lie on the two new chords.
  EXPECT_EQ(only_shape(loop, 1).sp[0], (std::vector<Point>{{0, 0}, {5, 0}, {0, 0}}));
}

// Textbook recursive Ramer-Douglas-Peucker, split at the first farthest point: the reference the
// thinning must match wherever its splits stay shallow.
std::vector<Point> reference_thinning(const std::vector<Point>& points, double tolerance) {
  // Needs at least one point. The ends are marked before the splitting starts, as no split tests
  // them.
  std::vector<bool> keep(points.size(), false);
  keep.front() = keep.back() = true;
  std::function<void(std::size_t, std::size_t)> split = [&](std::size_t i, std::size_t j) {
    // Starts below 0 so that a pair of neighbours, with nothing between them, ends at -1 and stops
    // the recursion.
    double largest = -1;
    std::size_t k = i;
    for (std::size_t m = i + 1; m < j; ++m) {
      const double dx = points[j].x - points[i].x, dy = points[j].y - points[i].y;
      const double px = points[m].x - points[i].x, py = points[m].y - points[i].y;
      const double chord = dx * dx + dy * dy;
      const double cross = dx * py - dy * px;
      // Squared distance, which spares a square root and is compared with the squared tolerance
      // below. The cross product over the chord's length gives the distance to the line; a chord
      // next to 0 would divide by almost nothing, so the distance from the first end is used.
      const double d = chord <= 2.220446049250313e-16 ? px * px + py * py : cross * cross / chord;
      // Strictly greater keeps the first of several points equally far; a different choice could
      // keep other points than page_geometry does.
      if (d > largest) {
        largest = d;
        k = m;
      }
    }
    if (largest <= tolerance * tolerance) return;
    keep[k] = true;
    split(i, k);
    split(k, j);
  };
  split(0, points.size() - 1);
  std::vector<Point> kept;
  for (std::size_t m = 0; m < points.size(); ++m) {
    if (keep[m]) kept.push_back(points[m]);
  }
  return kept;
}

TEST(PageGeometrySimplify, MatchesTheTextbookThinningOnOrdinaryShapes) {
  std::mt19937 random(7);
  std::normal_distribution<double> step(0, 1);
  for (int shape = 0; shape < 20; ++shape) {
    Polyline walk;
    Point at;
    for (int n = 0; n < 2000; ++n) {
      walk.points.push_back(at);
      at = {at.x + step(random), at.y + step(random)};
    }
    EXPECT_EQ(only_shape(walk, 0.5).sp[0], reference_thinning(walk.points, 0.5)) << "shape " << shape;
  }
}

TEST(PageGeometrySimplify, ZigzagWhoseFarthestPointIsAlwaysFirstKeepsEveryCorner) {
  // Every corner is as far from the chord as the first, so each split peels off one point.
  Polyline zigzag;
  // 100,000 is even, so both ends lie at y 0 and the first chord is flat, with the odd corners 10
  // away. Taking one point per split would nest a plain recursion such as reference_thinning about
  // 100,000 deep.
  for (int n = 0; n <= 100'000; ++n) zigzag.points.push_back({double(n), n % 2 == 0 ? 0.0 : 10.0});
  EXPECT_EQ(only_shape(zigzag, 0.5).sp[0], zigzag.points);
}

TEST(PageGeometrySimplify, KeepsRecordOrderAcrossWorkers) {
  const Page page = fixtures::polyline_sheet(200'000);
  const PageGeometry exact = page_geometry(page, 0);
  const PageGeometry thinned = page_geometry(page, 0.5);
  ASSERT_EQ(thinned.prims.size(), exact.prims.size());
  std::size_t exact_points = 0, kept_points = 0;
  for (std::size_t i = 0; i < exact.prims.size(); ++i) {
    const auto& a = std::get<GeomShape>(exact.prims[i]);
    const auto& b = std::get<GeomShape>(thinned.prims[i]);
    // The two ends of a polyline survive thinning, so they show that record i is still the same
    // polyline even where the points between are gone.
    ASSERT_EQ(a.sp[0].front(), b.sp[0].front()) << "record " << i;
    ASSERT_EQ(a.sp[0].back(), b.sp[0].back()) << "record " << i;
    exact_points += a.sp[0].size();
    kept_points += b.sp[0].size();
  }
  EXPECT_LT(kept_points, exact_points / 2);
}

}  // namespace
}  // namespace tavro
