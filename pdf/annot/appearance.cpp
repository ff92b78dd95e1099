/*
 * Writes PDF content streams as text, operands before their operator, in page points.
 * shape_appearance sets width, caps, dash and colours, lets ShapeWriter draw the shape and the
 * extra strokes, and puts the labels on top. These steps append to one Drawing, whose box_points
 * gather the extent of what is drawn and become the bounding box at the end.
 * annotation_text_stream shares the number and text helpers but works inside a rectangle it is
 * given. Order matters, since state set by one operator holds for those after it.
 */
#include "pdf/annot/appearance.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/support/utf.hpp"
#include "pdf/annot/helvetica_widths.hpp"
#include "pdf/builder/pdf_number.hpp"
#include "pdf/win_ansi.hpp"

namespace tavro::pdf {
namespace {

// Bézier control distance of a quarter ellipse, as a fraction of its radius.
constexpr double kOvalKappa = 0.55228475;
constexpr double kCos30 = 0.8660254037844387;
constexpr double kSin30 = 0.49999999999999994;
// Shorter segments and cloud edges have no direction to draw along.
constexpr double kMinLength = 1e-6;
// The chord of one scallop of a revision cloud, in points, and how far its curve bulges out.
constexpr double kScallopChord = 12;
// A fraction of the chord, applied to the control points. A cubic curve reaches three quarters of
// that, so a 12-point chord has its controls 7.2 points out and its top 5.4 points out.
constexpr double kScallopBulge = 0.6;
// Keeps an edge with far-off ends (a hostile annotation) from writing an unbounded stream; an edge
// this long is over 400 m of paper.
constexpr double kMaxScallopsPerEdge = 100'000;
constexpr double kTextSize = 10.5;
constexpr double kTextLeading = 12.6;

// The collected points of a shape and the stream being written.
struct Drawing {
  std::string out;
  std::vector<Point> box_points;

  // The trailing space separates the operand from whatever follows, so callers chain numbers and
  // operators without adding their own.
  void number(double v) {
    append_fixed3(out, v);
    out += ' ';
  }
  void point(const Point& p) {
    number(p.x);
    number(p.y);
  }
  void op(std::string_view name) {
    out += name;
    out += '\n';
  }
};

// "B" fills the path and then strokes it; "S" strokes it only.
std::string_view paint_operator(bool filled) { return filled ? "B" : "S"; }

void stroke_line(Drawing& d, const Point& from, const Point& to) {
  d.point(from);
  d.out += "m ";
  d.point(to);
  d.op("l S");
}

// Each barb is the unit vector from tip to tail, turned by 30 degrees to one side and scaled to
// size. With the tail at (0, 0), the tip at (10, 0) and size 8, the barbs end at about (3.07, 4)
// and (3.07, -4).
void draw_arrow_head(const Point& tip, const Point& tail, double size, Drawing& d) {
  const double dx = tip.x - tail.x, dy = tip.y - tail.y;
  const double length = std::hypot(dx, dy);
  // Dividing by a length near zero would give a meaningless direction; the negated form also stops
  // NaN.
  if (!(length >= kMinLength)) return;
  const double ux = dx / length, uy = dy / length;
  const Point b1{tip.x + size * (-kCos30 * ux - kSin30 * uy), tip.y + size * (-kCos30 * uy + kSin30 * ux)};
  const Point b2{tip.x + size * (-kCos30 * ux + kSin30 * uy), tip.y + size * (-kCos30 * uy - kSin30 * ux)};
  stroke_line(d, tip, b1);
  stroke_line(d, tip, b2);
  d.box_points.push_back(b1);
  d.box_points.push_back(b2);
}

// One overload for each alternative of AppearanceShape, picked by std::visit. An overload writes
// the path, paints it and records points that enclose it; a new alternative must do all three, or
// its box would cut the drawing off.
struct ShapeWriter {
  const AppearanceStyle& style;
  Drawing& d;

  void operator()(const PointPath& path) const {
    for (std::size_t i = 0; i < path.points.size(); ++i) {
      d.point(path.points[i]);
      d.op(i == 0 ? "m" : "l");
    }
    if (path.closed) {
      d.out += "h ";
      d.op(paint_operator(style.filled));
    } else {
      d.op("S");
    }
    d.box_points.insert(d.box_points.end(), path.points.begin(), path.points.end());
  }

  void operator()(const Segment& segment) const {
    stroke_line(d, segment.start, segment.end);
    d.box_points.push_back(segment.start);
    d.box_points.push_back(segment.end);
    // Three line widths, but at least 8 points: a width of 2 gives 8, a width of 4 gives 12.
    const double head = std::max(3 * style.width, 8.0);
    if (segment.head_at_end) draw_arrow_head(segment.end, segment.start, head, d);
    if (segment.head_at_start) draw_arrow_head(segment.start, segment.end, head, d);
  }

  void operator()(const Oval& oval) const {
    const double cx = oval.center.x, cy = oval.center.y, rx = oval.rx, ry = oval.ry;
    const double kx = kOvalKappa * rx, ky = kOvalKappa * ry;
    d.point({cx + rx, cy});
    d.op("m");
    // Four quarter curves, counterclockwise from the rightmost point. Each starts where the
    // previous one ended, so a row holds just its two control points and its end.
    const Point curves[4][3] = {
        {{cx + rx, cy + ky}, {cx + kx, cy + ry}, {cx, cy + ry}},
        {{cx - kx, cy + ry}, {cx - rx, cy + ky}, {cx - rx, cy}},
        {{cx - rx, cy - ky}, {cx - kx, cy - ry}, {cx, cy - ry}},
        {{cx + kx, cy - ry}, {cx + rx, cy - ky}, {cx + rx, cy}},
    };
    for (const auto& curve : curves) {
      for (const Point& p : curve) d.point(p);
      d.op("c");
    }
    d.out += "h ";
    d.op(paint_operator(style.filled));
    // Two opposite corners are enough for the box of an ellipse whose axes are parallel to the
    // page.
    d.box_points.push_back({cx - rx, cy - ry});
    d.box_points.push_back({cx + rx, cy + ry});
  }

  void operator()(const CloudOutline& cloud) const {
    const std::vector<Point>& p = cloud.points;
    // A single point has no edge to draw but still gives the box a position.
    if (p.size() == 1) d.box_points.push_back(p.front());
    bool started = false;
    if (p.size() >= 2) {
      Point centroid;
      for (const Point& q : p) centroid.x += q.x, centroid.y += q.y;
      centroid.x /= static_cast<double>(p.size());
      centroid.y /= static_cast<double>(p.size());
      for (std::size_t i = 0; i < p.size(); ++i) {
        const Point& from = p[i];
        // The modulo adds the edge from the last point back to the first; with two points the
        // outline runs there and back.
        const Point& to = p[(i + 1) % p.size()];
        const double dx = to.x - from.x, dy = to.y - from.y;
        const double length = std::hypot(dx, dy);
        if (!(length >= kMinLength)) continue;
        // A whole number of scallops per edge, so that each corner falls between two of them. An
        // edge of 100 gives round(8.33) = 8 chords of 12.5 with a bulge of 7.5; an edge of 5
        // rounds to 0 and is raised to 1.
        const double m = std::clamp(std::round(length / kScallopChord), 1.0, kMaxScallopsPerEdge);
        const double bulge = length / m * kScallopBulge;
        const auto scallops = static_cast<std::size_t>(m);
        for (std::size_t j = 1; j <= scallops; ++j) {
          const Point s{from.x + static_cast<double>(j - 1) * dx / m, from.y + static_cast<double>(j - 1) * dy / m};
          const Point e{from.x + static_cast<double>(j) * dx / m, from.y + static_cast<double>(j) * dy / m};
          // The bulge points from the centroid through the middle of the chord, which makes it
          // independent of the order in which the polygon winds. The lower bound on reach avoids a
          // division by zero when that middle lies on the centroid.
          const double ox = (s.x + e.x) / 2 - centroid.x, oy = (s.y + e.y) / 2 - centroid.y;
          const double reach = std::max(std::hypot(ox, oy), kMinLength);
          const Point c1{s.x + bulge * ox / reach, s.y + bulge * oy / reach};
          const Point c2{e.x + bulge * ox / reach, e.y + bulge * oy / reach};
          // One move for the whole outline: a second one would begin a new subpath, and the
          // closing "h" would then join only the last piece.
          if (!started) {
            d.point(s);
            d.op("m");
            d.box_points.push_back(s);
            started = true;
          }
          d.point(c1);
          d.point(c2);
          d.point(e);
          d.op("c");
          // A Bézier curve stays within the hull of its end and control points, so these cover it
          // without computing its extremes.
          d.box_points.insert(d.box_points.end(), {c1, c2, e});
        }
      }
    }
    // Without an outline there is no path to close or paint.
    if (!started) return;
    d.op("h");
    d.op(paint_operator(style.filled));
  }
};

// Without points the box is all zeros and the margin is not applied.
PdfBox bounding_box(const std::vector<Point>& points, double margin) {
  if (points.empty()) return {0, 0, 0, 0};
  PdfBox box{points[0].x, points[0].y, points[0].x, points[0].y};
  for (const Point& p : points) {
    box[0] = std::min(box[0], p.x);
    box[1] = std::min(box[1], p.y);
    box[2] = std::max(box[2], p.x);
    box[3] = std::max(box[3], p.y);
  }
  return {box[0] - margin, box[1] - margin, box[2] + margin, box[3] + margin};
}

// A line of text in the font's WinAnsiEncoding; characters it lacks become "?".
std::string win_ansi_line(std::string_view utf8) {
  std::string bytes;
  for (const char32_t c : utf8_to_code_points(utf8)) {
    // Control codes pass through as they are; helvetica_text_width gives them no advance.
    if (c < 0x20) bytes += static_cast<char>(c);
    else if (const auto code = win_ansi_code(c)) bytes += static_cast<char>(*code);
    else bytes += '?';
  }
  return bytes;
}

// Parentheses and backslashes would end or alter a literal string, so each gets a backslash:
// "a(b)" becomes "(a\(b\))".
void append_literal(std::string& out, std::string_view bytes) {
  out += '(';
  for (const char c : bytes) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  out += ')';
}

void append_text_literal(std::string& out, std::string_view utf8) { append_literal(out, win_ansi_line(utf8)); }

// No dash writes an empty array, which means a solid line. It is written out because a dash set
// earlier would otherwise stay in force.
void set_dash(Drawing& d, const std::optional<std::vector<double>>& dash) {
  d.out += '[';
  if (dash) {
    for (std::size_t i = 0; i < dash->size(); ++i) {
      if (i > 0) d.out += ' ';
      append_fixed3(d.out, (*dash)[i]);
    }
  }
  d.op("] 0 d");
}

void set_stroke_color(Drawing& d, const Rgb& color, double strength) {
  for (const double channel : color) d.number(channel * strength + (1 - strength));
  d.op("RG");
}

// Helvetica's ascender and descender, in ems, bound a label's box.
constexpr double kAscent = 0.718;
constexpr double kDescent = 0.207;
// A centred label's baseline sits this far below its middle, in ems.
constexpr double kMiddleDrop = 0.35;

// Draws the text twice, first stroked in white as the halo and then filled on top. The q and Q
// pair keeps the label's dash, colours, line width and text mode from reaching the next label, and
// the empty dash stops the halo from inheriting a dashed line.
void draw_label(Drawing& d, const AppearanceLabel& label) {
  const std::string bytes = win_ansi_line(label.text);
  // Measured on the encoded bytes, the same ones that are shown, because the width table is
  // indexed by WinAnsi code.
  const double width = helvetica_text_width(bytes, label.bold) * label.size;
  const double x = label.at.x - width / 2;
  const double baseline = label.centred ? label.at.y - kMiddleDrop * label.size : label.at.y;
  d.op("q [] 0 d");
  d.op("BT");
  d.out += label.bold ? "/HeBo " : "/Helv ";
  d.number(label.size);
  d.op("Tf");
  d.number(x);
  d.number(baseline);
  d.op("Td");
  if (label.halo > 0) {
    d.number(label.halo);
    d.op("w");
    d.op("1 1 1 RG 1 Tr");
    append_literal(d.out, bytes);
    // Back to the start of the line for the letters over the halo.
    d.op(" Tj 0 0 Td");
  }
  for (const double channel : label.fill) d.number(channel);
  d.op("rg 0 Tr");
  append_literal(d.out, bytes);
  d.op(" Tj");
  d.op("ET Q");
  // A stroke lies half on each side of the letter's edge, so only half the halo's width extends
  // the box.
  const double h = label.halo / 2;
  d.box_points.push_back({x - h, baseline - kDescent * label.size - h});
  d.box_points.push_back({x + width + h, baseline + kAscent * label.size + h});
}

}  // namespace

void append_fixed3(std::string& out, double value) {
  // PDF has no notation for NaN or infinity, and std::clamp does not remove NaN, so this comes
  // first.
  if (!std::isfinite(value)) value = 0;
  value = std::clamp(value, -kMaxPdfNumber, kMaxPdfNumber);
  // Values that round to zero are written without a sign.
  if (std::fabs(value) < 0.0005) value = 0;
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3).ptr;
  out.append(buffer, end);
}

// The stream's initial line is solid, so a missing style dash needs no operator here, while each
// extra stroke sets its dash anew. Labels come last so that no line crosses them.
Appearance shape_appearance(const AppearanceStyle& style, const AppearanceShape& shape, const FigureMarks& marks) {
  Drawing d;
  d.number(style.width);
  d.op("w");
  d.op("1 J 1 j");
  if (style.dash) set_dash(d, style.dash);
  set_stroke_color(d, style.color, 1);
  if (style.filled) {
    d.op("/GSa gs");
    for (const double channel : style.color) d.number(channel);
    d.op("rg");
  }
  std::visit(ShapeWriter{style, d}, shape);
  // Extra strokes are never filled, even if the main shape is; otherwise a circle drawn over it
  // would add a second layer of colour. The dash left out here is written by set_dash, as
  // ShapeWriter reads only width and fill.
  const AppearanceStyle unfilled{style.width, std::nullopt, style.color, false};
  for (const ExtraStroke& extra : marks.strokes) {
    set_dash(d, extra.dash);
    set_stroke_color(d, style.color, extra.strength);
    std::visit(ShapeWriter{unfilled, d}, extra.shape);
  }
  for (const AppearanceLabel& label : marks.labels) draw_label(d, label);
  // Half the width covers the part of the stroke outside the path, and one more point leaves room
  // at the edge: a width of 2 gives a margin of 2.
  return {std::move(d.out), bounding_box(d.box_points, style.width / 2 + 1)};
}

std::string annotation_text_stream(const PdfBox& rect, const std::vector<std::string>& lines, const Rgb& color) {
  Drawing d;
  d.op("BT");
  d.out += "/Helv ";
  append_fixed3(d.out, kTextSize);
  d.op(" Tf");
  for (const double channel : color) d.number(channel);
  d.op("rg");
  append_fixed3(d.out, kTextLeading);
  d.op(" TL");
  d.number(rect[0] + 2);
  // The first baseline lies one text size below the top edge, and each T* moves down by the
  // leading. With the top at 100 the baselines are 89.5, 76.9 and so on.
  d.number(rect[3] - kTextSize);
  d.op("Td");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) d.op("T*");
    append_text_literal(d.out, lines[i]);
    d.op(" Tj");
  }
  d.op("ET");
  return std::move(d.out);
}

std::optional<std::vector<double>> annotation_dash_pattern(const std::optional<std::string>& style, double width) {
  // The 0.01-long dashes show as dots under the round caps.
  constexpr double kDot = 0.01;
  // Lines thinner than 1 use the pattern of width 1, so the gaps don't shrink away. "dashed" gives
  // 3 and 2 at width 0.5, and 6 and 4 at width 2; an unknown name gives a solid line.
  const double v = std::max(width, 1.0);
  if (!style) return std::nullopt;
  if (*style == "dashed") return std::vector<double>{3 * v, 2 * v};
  if (*style == "dotted") return std::vector<double>{kDot, 2 * v};
  if (*style == "dashdot") return std::vector<double>{3 * v, 2 * v, kDot, 2 * v};
  return std::nullopt;
}

}  // namespace tavro::pdf
