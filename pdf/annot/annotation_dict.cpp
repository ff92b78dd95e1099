/*
 * Turns an annotation record into a PDF annotation dictionary together with the appearance stream
 * that draws it. The record's mode picks the path: a text note becomes a FreeText box sized from
 * its line count and longest line, while other known modes become a standard subtype plus a shape
 * for the appearance builder. Record coordinates run downwards in page units, so they are flipped
 * against the page height and scaled to points before they are written. For shapes, the bounding
 * box of the finished drawing decides the Rect, so drawing has to come before that entry. A record
 * that cannot be drawn gives an empty optional.
 */
#include "pdf/annot/annotation_dict.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/model/pdf_annotation_keys.hpp"
#include "core/support/utf.hpp"
#include "pdf/annot/figure_marks.hpp"

namespace tavro::pdf {
namespace {

constexpr Rgb kDefaultColor{0.862, 0.149, 0.149};
// Points per page unit (72 / 96).
constexpr double kPointsPerUnit = 0.75;
// A line width never drawn thinner than this, in points; and the width when none is given.
constexpr double kMinStrokeWidth = 0.5;
// In points already, unlike a record's own stroke width: it equals 1.5 page units times 0.75.
constexpr double kDefaultStrokeWidth = 1.125;
// The text box of a note: characters 14 units high, about 0.55 of that wide, 1.35 apart.
constexpr double kNoteCharHeight = 14;
// A fraction of the character height, so one character counts as 14 * 0.55 = 7.7 units.
constexpr double kNoteCharWidth = 0.55;
constexpr double kNoteLineHeight = 1.35;
// In page units. It decides the width for up to four characters, since 4 * 7.7 + 8 = 38.8; five
// already give 46.5.
constexpr double kNoteMinWidth = 40;
// Three arc points closer to one line than this span no circle.
constexpr double kCollinear = 1e-9;
constexpr int kArcSteps = 32;

PdfReal32 real(double v) { return {static_cast<float>(v)}; }

PdfArray box_array(const PdfBox& box) { return real32_array({box[0], box[1], box[2], box[3]}); }

// Flattens the points to x, y, x, y, so the array holds twice as many numbers as there are points.
PdfArray vertices(const std::vector<Point>& points) {
  PdfArray out;
  out.items.reserve(points.size() * 2);
  for (const Point& p : points) {
    append_real32(out, p.x);
    append_real32(out, p.y);
  }
  return out;
}

// Splits at line feeds and drops a carriage return only when it stands right before one. Blank
// lines inside the text are kept, but a final line feed opens no further line: "a\r\n\r\nb\n"
// gives "a", "" and "b".
std::vector<std::string> note_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::size_t stop = end;
    if (stop > start && end < text.size() && text[stop - 1] == '\r') --stop;
    lines.push_back(text.substr(start, stop - start));
    start = end + 1;
  }
  // Callers get at least one line, even for an empty text.
  if (lines.empty()) lines.emplace_back();
  return lines;
}

void append_3_decimals(std::string& out, double v) {
  append_fixed3(out, v);
  out += ' ';
}

std::optional<BuiltAnnotation> build_text(const PdfAnnotation& a, double page_height, PdfRef page) {
  if (a.points.empty()) return std::nullopt;
  // A text that is present but empty still wins over the name, so such a record yields no
  // annotation.
  const std::optional<std::string>& words = a.text ? a.text : a.name;
  if (!words || words->empty()) return std::nullopt;
  const Rgb color = parse_annotation_color(a.color);
  const std::vector<std::string> lines = note_lines(*words);
  std::size_t longest = 0;
  // Counts code points, not bytes, so an accented letter widens the box by one character only.
  for (const std::string& line : lines) longest = std::max(longest, utf8_to_code_points(line).size());
  const double x0 = a.points[0].x, y0 = a.points[0].y;
  const double width = std::max(static_cast<double>(longest) * kNoteCharHeight * kNoteCharWidth + 8, kNoteMinWidth);
  const double height = std::max(static_cast<double>(lines.size()) * kNoteCharHeight * kNoteLineHeight + 6,
                                 kNoteCharHeight * kNoteLineHeight);
  // The note's point is its top left corner. With page height 1000, a point at (100, 200) and the
  // single line "Hello" (46.5 by 24.9 units), the box runs from x 75 to 109.875 and from y 581.325
  // to 600 points.
  const PdfBox rect{x0 * kPointsPerUnit, (page_height - (y0 + height)) * kPointsPerUnit,
                    (x0 + width) * kPointsPerUnit, (page_height - y0) * kPointsPerUnit};

  // The size is the 14 unit character height in points, 14 * 0.75 = 10.5; change both together.
  // Each colour channel brings its own trailing space, which separates it from the operator that
  // follows.
  std::string appearance_font = "/Helv 10.5 Tf ";
  for (const double channel : color) append_3_decimals(appearance_font, channel);
  appearance_font += "rg";

  BuiltAnnotation built;
  built.dictionary.set("Type", name("Annot"))
      .set("Subtype", name("FreeText"))
      .set("Rect", box_array(rect))
      .set("Contents", text_string(*words))
      .set("F", 4)
      .set("DA", PdfString{appearance_font})
      .set("P", page);
  built.appearance = annotation_text_stream(rect, lines, color);
  built.bbox = rect;
  built.uses_font = true;
  return built;
}

// Brings an angle into the range above -pi up to and including pi, so -pi itself becomes pi.
// Differences of two atan2 results need at most one turn.
double normalized_angle(double a) {
  while (a > std::numbers::pi) a -= 2 * std::numbers::pi;
  while (a <= -std::numbers::pi) a += 2 * std::numbers::pi;
  return a;
}

// The arc through the first three points as 33 points, or the points as they are when they are fewer
// or lie on one line.
std::vector<Point> arc_points(const std::vector<Point>& p) {
  if (p.size() < 3) return p;
  const Point p0 = p[0], p1 = p[1], p2 = p[2];
  // Four times the signed area of the triangle, and the divisor of the centre formula below.
  const double d = 2 * (p0.x * (p1.y - p2.y) + p1.x * (p2.y - p0.y) + p2.x * (p0.y - p1.y));
  // Written as a negated comparison so that a NaN also takes this way out instead of reaching the
  // division.
  if (!(std::fabs(d) >= kCollinear)) return {p0, p1, p2};
  const double s0 = p0.x * p0.x + p0.y * p0.y, s1 = p1.x * p1.x + p1.y * p1.y, s2 = p2.x * p2.x + p2.y * p2.y;
  const Point c{(s0 * (p1.y - p2.y) + s1 * (p2.y - p0.y) + s2 * (p0.y - p1.y)) / d,
                (s0 * (p2.x - p1.x) + s1 * (p0.x - p2.x) + s2 * (p1.x - p0.x)) / d};
  const double r = std::hypot(p0.x - c.x, p0.y - c.y);
  const double a0 = std::atan2(p0.y - c.y, p0.x - c.x);
  const double a1 = std::atan2(p1.y - c.y, p1.x - c.x);
  const double a2 = std::atan2(p2.y - c.y, p2.x - c.x);
  double sweep = normalized_angle(a2 - a0);
  const double mid = normalized_angle(a1 - a0);
  // The direct sweep is right only if the middle point lies on it, meaning the same direction and
  // no further than the end. With the start at 0, the middle at 90 and the end at 270 degrees, the
  // sweep comes out as -90 and the middle as +90, so a full turn is added and the arc runs 270
  // degrees.
  const bool short_way = ((mid >= 0) == (sweep >= 0)) && std::fabs(sweep) >= std::fabs(mid);
  if (!short_way) sweep += sweep >= 0 ? -2 * std::numbers::pi : 2 * std::numbers::pi;
  std::vector<Point> out;
  out.reserve(kArcSteps + 1);
  for (int k = 0; k < kArcSteps; ++k) {
    const double t = a0 + sweep * k / kArcSteps;
    out.push_back({c.x + r * std::cos(t), c.y + r * std::sin(t)});
  }
  out.push_back({c.x + r * std::cos(a0 + sweep), c.y + r * std::sin(a0 + sweep)});
  return out;
}

// The Contents of a shape: its name, its measurement unless it is a plain markup, and its note.
std::optional<std::string> shape_contents(const PdfAnnotation& a) {
  // The views point into the record's own strings, which outlive them; the joined copy is what
  // leaves the function.
  std::vector<std::string_view> parts;
  if (a.name && !a.name->empty()) parts.push_back(*a.name);
  if (!a.markup && !a.label.empty()) parts.push_back(a.label);
  if (a.note && !a.note->empty()) parts.push_back(*a.note);
  if (parts.empty()) return std::nullopt;
  std::string joined(parts[0]);
  for (std::size_t i = 1; i < parts.size(); ++i) (joined += '\n') += parts[i];
  return joined;
}

// The kinds whose standard subtype stands for another one, and those whose own points the subtype's
// geometry entries do not hold.
bool has_private_kind(std::string_view mode) {
  return mode == "radius" || mode == "angle" || mode == "arc" || mode == "circle" || mode == "cloud";
}

// The record's own kind in a second-class key that peers pass over, with the points an arc (its
// first three) and a circle (centre and last point) are drawn from.
void write_kind(const PdfAnnotation& a, const std::vector<Point>& points, PdfDict& dict) {
  if (!has_private_kind(a.mode)) return;
  dict.set(kPdfAnnotationKindKey, name(a.mode));
  if (a.mode == "arc" && points.size() >= 3) {
    dict.set(kPdfAnnotationPointsKey, vertices({points[0], points[1], points[2]}));
  } else if (a.mode == "circle") {
    // Relies on at least one point, which build_shape checks before anything else.
    dict.set(kPdfAnnotationPointsKey, vertices({points.front(), points.back()}));
  }
}

// Works in three stages: the mode sets the subtype, geometry entries and shape; then come the
// shared entries for colour, border and text; last the appearance is drawn and its box fills in
// Rect and RD. A new mode needs a branch that sets both the subtype and the shape. No points or an
// unknown mode gives an empty optional.
std::optional<BuiltAnnotation> build_shape(const PdfAnnotation& a, double page_height, PdfRef page) {
  if (a.points.empty()) return std::nullopt;
  std::vector<Point> points;
  points.reserve(a.points.size());
  for (const AnnotationPoint& p : a.points) points.push_back(page_point(p, page_height));
  const Point first = points.front(), last = points.back();
  const Rgb color = parse_annotation_color(a.color);
  // A width of 2 units becomes 1.5 points, while 0.4 units would be 0.3 points and is raised to
  // 0.5.
  const double w = a.stroke_width ? std::max(*a.stroke_width * kPointsPerUnit, kMinStrokeWidth) : kDefaultStrokeWidth;

  BuiltAnnotation built;
  PdfDict& dict = built.dictionary;
  dict.set("Type", name("Annot"));
  AppearanceShape shape;
  const std::string& mode = a.mode;
  const std::optional<std::vector<double>> dash = annotation_dash_pattern(a.stroke_style, w);
  // The spoke of a radius is drawn solid; its circle carries the dashes.
  std::optional<std::vector<double>> shape_dash = dash;
  if (mode == "radius") {
    dict.set("Subtype", name("Line")).set("L", real32_array({first.x, first.y, last.x, last.y}));
    // For a diameter the drawn line is mirrored through the centre: centre (10, 10) and end (13,
    // 14) start it at (7, 6). The L entry still runs from centre to end.
    const Point start = a.diameter ? Point{2 * first.x - last.x, 2 * first.y - last.y} : first;
    shape = Segment{start, last};
    shape_dash = std::nullopt;
  } else if (mode == "line" || mode == "arrow") {
    dict.set("Subtype", name("Line")).set("L", real32_array({first.x, first.y, last.x, last.y}));
    const bool arrow = mode == "arrow";
    if (arrow) {
      dict.set("LE", array({name(a.arrow_start ? "OpenArrow" : "None"), name(a.arrow_end ? "OpenArrow" : "None")}));
    }
    // The arrow test keeps heads off a plain line even when its record has the start or end flag
    // set.
    shape = Segment{first, last, arrow && a.arrow_start, arrow && a.arrow_end};
  } else if (mode == "angle") {
    dict.set("Subtype", name("PolyLine")).set("Vertices", vertices(points));
    shape = PointPath{points, false};
  } else if (mode == "arc") {
    std::vector<Point> arc = arc_points(points);
    dict.set("Subtype", name("PolyLine")).set("Vertices", vertices(arc));
    shape = PointPath{std::move(arc), false};
  } else if (mode == "circle") {
    dict.set("Subtype", name("Circle"));
    const double r = std::hypot(last.x - first.x, last.y - first.y);
    shape = Oval{first, r, r};
  } else if (mode == "ellipse") {
    dict.set("Subtype", name("Circle"));
    // The first and last points are opposite corners of the ellipse's box, in either order: (0, 0)
    // and (10, 6) give centre (5, 3) and radii 5 and 3.
    shape = Oval{{(first.x + last.x) / 2, (first.y + last.y) / 2},
                 std::fabs(first.x - last.x) / 2,
                 std::fabs(first.y - last.y) / 2};
  } else if (mode == "polygon" || mode == "cloud") {
    dict.set("Subtype", name("Polygon")).set("Vertices", vertices(points));
    if (mode == "cloud" || a.cloud) shape = CloudOutline{points};
    else shape = PointPath{points, true};
  } else if (mode == "polyline") {
    dict.set("Subtype", name(a.closed ? "Polygon" : "PolyLine")).set("Vertices", vertices(points));
    if (a.closed && a.cloud) shape = CloudOutline{points};
    else shape = PointPath{points, a.closed};
  } else {
    return std::nullopt;
  }

  dict.set("C", real32_array({color[0], color[1], color[2]})).set("F", 4);
  PdfDict border;
  border.set("Type", name("Border")).set("W", real(w));
  // Takes the dash of the record, not that of the drawn shape, so a dashed radius keeps its
  // pattern here although its spoke is solid.
  if (dash) {
    PdfArray lengths;
    for (const double length : *dash) append_real32(lengths, length);
    border.set("S", name("D")).set("D", std::move(lengths));
  } else {
    border.set("S", name("S"));
  }
  dict.set("BS", std::move(border));
  const bool fill_entry = mode == "cloud" || mode == "circle" || mode == "polygon" || mode == "ellipse";
  if (a.filled && fill_entry) dict.set("IC", real32_array({color[0], color[1], color[2]}));
  // Tests the shape rather than the mode, which covers a cloud, a polygon with the cloud flag and
  // a closed polyline with that flag alike.
  if (std::holds_alternative<CloudOutline>(shape)) {
    PdfDict effect;
    effect.set("S", name("C")).set("I", real(1));
    dict.set("BE", std::move(effect));
  }
  if (auto contents = shape_contents(a)) dict.set("Contents", text_string(*contents));
  if (a.name && !a.name->empty()) dict.set("T", text_string(*a.name));
  dict.set("P", page);
  write_kind(a, points, dict);

  const FigureMarks marks = figure_marks(a, page_height, dash);
  Appearance appearance = shape_appearance({w, shape_dash, color, a.filled}, shape, marks);
  dict.set("Rect", box_array(appearance.bbox));
  // The oval's own box lies inside the Rect by the stroke and margin: readers take it back from RD.
  if (const auto* oval = std::get_if<Oval>(&shape)) {
    const PdfBox& b = appearance.bbox;
    // The insets go left, bottom, right, top, and are held at zero or more. An oval centred at
    // (50, 50) with radius 20 in a box from 28 to 72 gets 2 on each side.
    dict.set("RD", real32_array({std::max(0.0, oval->center.x - oval->rx - b[0]),
                                 std::max(0.0, oval->center.y - oval->ry - b[1]),
                                 std::max(0.0, b[2] - oval->center.x - oval->rx),
                                 std::max(0.0, b[3] - oval->center.y - oval->ry)}));
  }
  built.appearance = std::move(appearance.content);
  built.bbox = appearance.bbox;
  built.uses_fill_alpha = a.filled;
  // Only fonts that some label uses are flagged, regular and bold separately; without labels both
  // flags stay as they were.
  for (const AppearanceLabel& label : marks.labels) (label.bold ? built.uses_bold_font : built.uses_font) = true;
  return built;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Reads six hex digits in either case after any number of leading # signs: "#FF8000" gives 1, 128
// / 255 and 0. A missing colour, another length or a bad digit gives the default colour as a
// whole, never a partly read one.
Rgb parse_annotation_color(const std::optional<std::string>& color) {
  if (!color) return kDefaultColor;
  // For an empty string or one of # signs alone the search finds nothing, and the clamp to the
  // size turns that into an empty view instead of an out of range exception.
  const std::string_view digits = std::string_view(*color).substr(std::min(color->find_first_not_of('#'), color->size()));
  if (digits.size() != 6) return kDefaultColor;
  Rgb rgb{};
  for (std::size_t i = 0; i < 3; ++i) {
    const int high = hex_digit(digits[2 * i]), low = hex_digit(digits[2 * i + 1]);
    if (high < 0 || low < 0) return kDefaultColor;
    rgb[i] = (high * 16 + low) / 255.0;
  }
  return rgb;
}

// The page height is in page units, like the record's points. The caller has to handle an empty
// result, which both builders use for records they cannot draw.
std::optional<BuiltAnnotation> build_annotation_dict(const PdfAnnotation& annotation, double page_height,
                                                     PdfRef page) {
  if (annotation.mode == "text") return build_text(annotation, page_height, page);
  return build_shape(annotation, page_height, page);
}

}  // namespace tavro::pdf
