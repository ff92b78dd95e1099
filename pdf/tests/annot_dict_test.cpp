/*
 * Checks the PDF dictionary and appearance that build_annotation_dict makes from an annotation
 * record. Records are in page units with y downward; the output is in points with y upward, so x
 * is multiplied by 0.75 and y becomes (page height - y) × 0.75. The tests use a page 1000 units
 * high, which puts the record's y = 0 at 750 points. Most compare the dictionary, or one entry of
 * it, as written text, so the order of keys and the number format count too.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "pdf/annot/annotation_dict.hpp"
#include "pdf/builder/pdf_value.hpp"

namespace tavro::pdf {
namespace {

// Appears in the dictionaries as /P 5 0 R.
constexpr PdfRef kPage{5};

// Sets just the mode and points; the other fields keep their defaults, among them a stroke that
// comes out 1.125 points wide.
PdfAnnotation annotation(std::string mode, std::vector<AnnotationPoint> points) {
  PdfAnnotation a;
  a.mode = std::move(mode);
  a.points = std::move(points);
  return a;
}

std::string written(const PdfValue& value) {
  std::string out;
  append_value(out, value);
  return out;
}

// The dictionary as written, or "(nothing)".
std::string dict_of(const PdfAnnotation& a, double page_height = 1000) {
  const auto built = build_annotation_dict(a, page_height, kPage);
  return built ? written(built->dictionary) : "(nothing)";
}

// Tells two kinds of absence apart: "(nothing)" when no annotation is built at all, "(absent)"
// when it is built without this key.
std::string entry(const PdfAnnotation& a, std::string_view key) {
  const auto built = build_annotation_dict(a, 1000, kPage);
  if (!built) return "(nothing)";
  const PdfValue* value = built->dictionary.find(key);
  return value ? written(*value) : "(absent)";
}

TEST(AnnotationDictionary, LineEntriesInOrderWithTheRectAroundTheStroke) {
  const PdfAnnotation line = annotation("line", {{0, 0}, {96, 0}});
  // 96 units are 72 points. The Rect leaves half the stroke and 1 point around the line: 750 -
  // 1.5625 = 748.4375.
  EXPECT_EQ(dict_of(line),
            "<</Type /Annot/Subtype /Line/L [0 750 72 750]/C [0.862 0.149 0.149]/F 4"
            "/BS <</Type /Border/W 1.125/S /S>>/P 5 0 R/Rect [-1.5625 748.4375 73.5625 751.5625]>>");
  const auto built = build_annotation_dict(line, 1000, kPage);
  EXPECT_FALSE(built->uses_font);
  EXPECT_FALSE(built->uses_fill_alpha);
  // The prologue of width, caps and colour is 8 + 8 + 21 = 37 bytes, so the path must follow it
  // directly.
  EXPECT_EQ(built->appearance.find("0.000 750.000 m 72.000 750.000 l S\n"), 37u) << built->appearance;

  // /L takes the first and last points; the middle one at (50, 50) leaves no trace in the
  // dictionary.
  PdfAnnotation arrow = annotation("arrow", {{0, 0}, {50, 50}, {96, 0}});
  arrow.arrow_end = true;
  arrow.color = "#16a34a";
  arrow.stroke_style = "dashed";
  // 4 units are 3 points, so the dashes are 3 × 3 = 9 and 2 × 3 = 6. At this width the arrow head
  // reaches 4.5 points to the side, and with the margin of 2.5 the Rect spans 750 ± 7.
  arrow.stroke_width = 4;
  arrow.name = "A";
  arrow.label = "3 m";
  // Contents joins name, label and note with line feeds (000A), while /T holds the name alone.
  arrow.note = "B";
  EXPECT_EQ(dict_of(arrow),
            "<</Type /Annot/Subtype /Line/L [0 750 72 750]/LE [/None /OpenArrow]"
            "/C [0.08627451 0.6392157 0.2901961]/F 4/BS <</Type /Border/W 3/S /D/D [9 6]>>"
            "/Contents <FEFF0041000A00330020006D000A0042>/T <FEFF0041>/P 5 0 R"
            "/Rect [-2.5 743 74.5 757]>>");
}

TEST(AnnotationDictionary, SubtypesAndTheirGeometry) {
  struct Case {
    const char* what;
    PdfAnnotation a;
    std::string subtype, vertices, closes;  // closes: how the appearance path ends
    std::string kind = "(absent)";           // the record's own kind, where the subtype stands for another
  };
  // Changes a copy, so a case can set extra fields inside the table.
  auto with = [](PdfAnnotation a, auto&& change) {
    change(a);
    return a;
  };
  // Three corners, which come out as (0, 750), (30, 750) and (30, 720).
  const std::vector<AnnotationPoint> square = {{0, 0}, {40, 0}, {40, 40}};
  // The path endings tell the drawings apart: S for an open line, "h S" for a closed one and h and
  // S on separate lines for a cloud. A radius is a /Line whose drawing ends with the curves of a
  // circle. An arc through points on one straight line has no circle, so its three points are kept
  // as a polyline.
  const Case cases[] = {
      {"radius", annotation("radius", {{0, 0}, {40, 0}}), "/Line", "(absent)", "c\nh S\n", "/radius"},
      {"angle", annotation("angle", square), "/PolyLine", "[0 750 30 750 30 720]", "\nS\n", "/angle"},
      {"open polyline", annotation("polyline", square), "/PolyLine", "[0 750 30 750 30 720]", "\nS\n"},
      {"closed polyline", with(annotation("polyline", square), [](auto& a) { a.closed = true; }), "/Polygon",
       "[0 750 30 750 30 720]", "\nh S\n"},
      {"closed cloudy polyline", with(annotation("polyline", square), [](auto& a) { a.closed = a.cloud = true; }),
       "/Polygon", "[0 750 30 750 30 720]", "\nh\nS\n"},
      {"polygon", annotation("polygon", square), "/Polygon", "[0 750 30 750 30 720]", "\nh S\n"},
      {"cloud", annotation("cloud", square), "/Polygon", "[0 750 30 750 30 720]", "\nh\nS\n", "/cloud"},
      {"circle", annotation("circle", {{100, 100}, {130, 140}}), "/Circle", "(absent)", "c\nh S\n", "/circle"},
      {"ellipse", annotation("ellipse", {{100, 100}, {130, 140}}), "/Circle", "(absent)", "c\nh S\n"},
      {"collinear arc", annotation("arc", {{0, 0}, {20, 0}, {40, 0}}), "/PolyLine", "[0 750 15 750 30 750]", "\nS\n",
       "/arc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(entry(c.a, "Subtype"), c.subtype);
    EXPECT_EQ(entry(c.a, "Vertices"), c.vertices);
    EXPECT_TRUE(build_annotation_dict(c.a, 1000, kPage)->appearance.ends_with(c.closes));
    EXPECT_EQ(entry(c.a, "TavroKind"), c.kind);
  }
  // A circle and an arc keep their own points beside the geometry the subtype holds.
  EXPECT_EQ(entry(annotation("circle", {{100, 100}, {130, 140}}), "TavroPoints"), "[75 675 97.5 645]");
  EXPECT_EQ(entry(annotation("arc", {{0, 0}, {20, 0}, {40, 0}}), "TavroPoints"), "[0 750 15 750 30 750]");
  // An angle needs no extra points, since its Vertices already are the record's own.
  EXPECT_EQ(entry(annotation("angle", square), "TavroPoints"), "(absent)");
  // Circle: radius the distance to the second point (50 units, 37.5 points); ellipse: half the box.
  EXPECT_EQ(entry(annotation("circle", {{100, 100}, {130, 140}}), "Rect"), "[35.9375 635.9375 114.0625 714.0625]");
  // For the ellipse the two points are opposite corners: 75 to 99 across and 645 to 675 up,
  // widened by 1.5625.
  EXPECT_EQ(entry(annotation("ellipse", {{100, 100}, {132, 140}}), "Rect"), "[73.4375 643.4375 100.5625 676.5625]");

  const PdfAnnotation arc = annotation("arc", {{0, 100}, {100, 0}, {200, 100}});
  const auto built = build_annotation_dict(arc, 1000, kPage);
  const auto& vertices = std::get<PdfArray>(built->dictionary.find("Vertices")->value).items;
  // 33 points of two numbers each, so the arc is cut into 32 steps. Indices 32 and 33 are the
  // halfway point, 64 and 65 the last. The test stops here on another size, as the reads below
  // would run past the end.
  ASSERT_EQ(vertices.size(), 66u);
  // The half circle over the top (y upward in points): from (0, 675) through (75, 750) to (150, 675).
  EXPECT_NEAR(std::get<PdfReal32>(vertices[32].value).value, 75, 1e-3);
  EXPECT_NEAR(std::get<PdfReal32>(vertices[33].value).value, 750, 1e-3);
  EXPECT_NEAR(std::get<PdfReal32>(vertices[64].value).value, 150, 1e-3);
  EXPECT_NEAR(std::get<PdfReal32>(vertices[65].value).value, 675, 1e-3);
  // Three quarters the long way round when the middle point lies beyond the end: halfway is at 315°.
  const auto long_way = build_annotation_dict(annotation("arc", {{0, 100}, {200, 100}, {100, 0}}), 1000, kPage);
  const auto& long_vertices = std::get<PdfArray>(long_way->dictionary.find("Vertices")->value).items;
  EXPECT_NEAR(std::get<PdfReal32>(long_vertices[32].value).value, 75 + 75 * std::sqrt(0.5), 1e-3);
  EXPECT_NEAR(std::get<PdfReal32>(long_vertices[33].value).value, 675 - 75 * std::sqrt(0.5), 1e-3);
}

TEST(AnnotationDictionary, FillCloudEffectAndContents) {
  auto filled = [](std::string mode) {
    PdfAnnotation a = annotation(std::move(mode), {{0, 0}, {40, 0}, {40, 40}});
    a.filled = true;
    return a;
  };
  // The interior colour is written for the closed shape and left out for the open polyline and the
  // line, even when they are marked filled.
  EXPECT_EQ(entry(filled("circle"), "IC"), "[0.862 0.149 0.149]");
  EXPECT_EQ(entry(filled("polyline"), "IC"), "(absent)");
  EXPECT_EQ(entry(filled("line"), "IC"), "(absent)");
  // A filled line still reports the fill alpha state as used, though its path is stroked and not
  // filled.
  EXPECT_TRUE(build_annotation_dict(filled("line"), 1000, kPage)->uses_fill_alpha);
  EXPECT_FALSE(build_annotation_dict(filled("line"), 1000, kPage)->appearance.ends_with(" B\n"));
  EXPECT_EQ(entry(annotation("cloud", {{0, 0}, {40, 0}, {40, 40}}), "BE"), "<</S /C/I 1>>");
  EXPECT_EQ(entry(annotation("polygon", {{0, 0}, {40, 0}, {40, 40}}), "BE"), "(absent)");
  PdfAnnotation cloudy_circle = annotation("circle", {{0, 0}, {40, 0}});
  cloudy_circle.cloud = true;
  // A cloud flag on a circle has no effect on its dictionary.
  EXPECT_EQ(entry(cloudy_circle, "BE"), "(absent)");

  PdfAnnotation measured = annotation("line", {{0, 0}, {96, 0}});
  measured.label = "2.50 m";
  EXPECT_EQ(entry(measured, "Contents"), "<FEFF0032002E003500300020006D>");
  // Markup keeps the label out of Contents; with no name or note either, the entry disappears.
  measured.markup = true;
  EXPECT_EQ(entry(measured, "Contents"), "(absent)");
  // An empty name counts as none: no /T, and no blank line at the head of Contents.
  measured.name = "";
  measured.note = "Cotação 𝄞";
  // Text is UTF-16 with the byte order mark FEFF first. The clef lies beyond the 16-bit range and
  // takes the surrogate pair D834 DD1E.
  EXPECT_EQ(entry(measured, "Contents"), "<FEFF0043006F0074006100E700E3006F0020D834DD1E>");
  EXPECT_EQ(entry(measured, "T"), "(absent)");
}

TEST(AnnotationDictionary, StrokeWidthAndColour) {
  PdfAnnotation thin = annotation("line", {{0, 0}, {96, 0}});
  thin.stroke_width = 0.2;
  // 0.2 units would be 0.15 points; the width is raised to 0.5.
  EXPECT_EQ(entry(thin, "BS"), "<</Type /Border/W 0.5/S /S>>");

  struct Case {
    std::optional<std::string> text;
    Rgb rgb;
  };
  const Rgb red{0.862, 0.149, 0.149};
  // Leading # signs are optional and may repeat, and either letter case will do, but exactly six
  // hex digits must follow. Short forms, colour names, a seventh digit and an absent colour give
  // the default red.
  const Case cases[] = {
      {"#16a34a", {22 / 255.0, 163 / 255.0, 74 / 255.0}},
      {"16A34A", {22 / 255.0, 163 / 255.0, 74 / 255.0}},
      {"##16a34a", {22 / 255.0, 163 / 255.0, 74 / 255.0}},
      {"#fff", red},
      {"red", red},
      {"#16a34g", red},
      {"#16a34a0", red},
      {"", red},
      {std::nullopt, red},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.value_or("(absent)"));
    EXPECT_EQ(parse_annotation_color(c.text), c.rgb);
  }
}

TEST(AnnotationDictionary, TextNotes) {
  PdfAnnotation note = annotation("text", {{100, 100}});
  note.text = "0123456789";
  note.color = "#000000";
  const auto built = build_annotation_dict(note, 1000, kPage);
  ASSERT_TRUE(built);
  // One line is 24.9 units high, 18.675 points, so the bottom is 675 - 18.675 = 656.325. Ten
  // characters make the box 63.75 points wide.
  EXPECT_EQ(written(built->dictionary),
            "<</Type /Annot/Subtype /FreeText/Rect [75 656.325 138.75 675]"
            "/Contents <FEFF0030003100320033003400350036003700380039>/F 4"
            "/DA (/Helv 10.5 Tf 0.000 0.000 0.000 rg)/P 5 0 R>>");
  EXPECT_TRUE(built->uses_font);
  EXPECT_FALSE(built->uses_fill_alpha);
  EXPECT_NEAR(built->bbox[1], 656.325, 1e-9);

  // Lines split at line feeds (a carriage return before one dropped, none after the last); the
  // longest line sets the width.
  PdfAnnotation lines = annotation("text", {{0, 0}});
  lines.text = "ab\r\nção\n";
  // The second line adds 18.9 units to the height: 43.8 units are 32.85 points, and 750 - 32.85 =
  // 717.15.
  EXPECT_EQ(entry(lines, "Rect"), "[0 717.15 30 750]");  // 40 × 43.8 units: the least width
  EXPECT_NE(build_annotation_dict(lines, 1000, kPage)->appearance.find("(ab) Tj\nT*\n(\xE7\xE3o) Tj\n"),
            std::string::npos);

  PdfAnnotation named = annotation("text", {{0, 0}});
  // With no text set, the name stands in for it. A text that is set but empty does not fall back
  // to the name and draws nothing.
  named.name = "Nota";
  EXPECT_EQ(entry(named, "Contents"), "<FEFF004E006F00740061>");
  named.text = "";
  EXPECT_EQ(dict_of(named), "(nothing)");
}

TEST(AnnotationDictionary, NothingToDraw) {
  const std::vector<AnnotationPoint> two = {{0, 0}, {10, 10}};
  // Modes are compared exactly, so "Line" and "Text" are as unknown as "rect".
  for (const char* mode : {"rect", "Line", "", "Text"}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(dict_of(annotation(mode, two)), "(nothing)");
  }
  EXPECT_EQ(dict_of(annotation("line", {})), "(nothing)");
  // A text note needs a point to stand at as well as something to say; the last case has the point
  // but neither text nor name.
  PdfAnnotation silent = annotation("text", {});
  silent.text = "x";
  EXPECT_EQ(dict_of(silent), "(nothing)");
  EXPECT_EQ(dict_of(annotation("text", {{0, 0}})), "(nothing)");
}

}  // namespace
}  // namespace tavro::pdf
