/*
 * Works out the labels and extra strokes that go with an annotation, chosen by its mode. Positions
 * are computed in page units with y downward, and page_point turns them into PDF points with y
 * upward as the last step. figure_marks adds the circle or arc itself and hands the labels to
 * add_labels, which places them through LabelMaker. LabelMaker writes straight into the marks'
 * label list and scales sizes by the same factor as positions.
 */
#include "pdf/annot/figure_marks.hpp"

#include <cmath>
#include <numbers>
#include <string>

namespace tavro::pdf {
namespace {

// Points per page unit (72 / 96).
constexpr double kPointsPerUnit = 0.75;
// The viewer's sizes, in page units at 100 %.
constexpr double kMainSize = 12, kMainHalo = 3.5;
constexpr double kSegmentSize = 10, kSegmentHalo = 2.5;
constexpr double kPerimeterSize = 10, kPerimeterHalo = 3, kPerimeterOffset = 14;
constexpr double kLabelLift = 4;
constexpr double kAngleArcRadius = 26, kAngleLabelDistance = 42;
constexpr double kRadiusCircleStrength = 0.7;
constexpr Rgb kMainInk{15 / 255.0, 23 / 255.0, 42 / 255.0};
constexpr Rgb kSegmentInk{30 / 255.0, 58 / 255.0, 138 / 255.0};
constexpr Rgb kPerimeterInk{51 / 255.0, 65 / 255.0, 85 / 255.0};
// Turns below this draw no angle arc.
constexpr double kMinTurn = 1e-6;
constexpr int kAngleArcSteps = 24;

using P = AnnotationPoint;

P midpoint(const P& a, const P& b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }
// Subtracting moves the label up, because y still grows downward here.
P lifted(const P& p) { return {p.x, p.y - kLabelLift}; }

P unit(const P& from, const P& to) {
  double length = std::hypot(to.x - from.x, to.y - from.y);
  // Coinciding points give the vector (0, 0) instead of a division by zero.
  if (!(length > 0)) length = 1;
  return {(to.x - from.x) / length, (to.y - from.y) / length};
}

struct LabelMaker {
  double page_height;
  std::vector<AppearanceLabel>& labels;

  void add(const P& at, std::string text, double size, bool bold, const Rgb& fill, double halo, bool centred = false) {
    // Sizes shrink with the coordinates: a main label of 12 units becomes 9 points and its halo of
    // 3.5 becomes 2.625.
    labels.push_back({page_point(at, page_height), std::move(text), size * kPointsPerUnit, bold, fill,
                      halo * kPointsPerUnit, centred});
  }
  void main(const P& at, std::string text, bool centred = false) {
    add(at, std::move(text), kMainSize, true, kMainInk, kMainHalo, centred);
  }
  void perimeter(const P& at, const std::optional<std::string>& text) {
    if (!text || text->empty()) return;
    add({at.x, at.y + kPerimeterOffset}, "P = " + *text, kPerimeterSize, false, kPerimeterInk, kPerimeterHalo);
  }
};

// Text i belongs to the edge from point i to point i + 1. In a ring of four points text 3 sits on
// the edge back to point 0; in an open line of four it has no edge and is passed over, as are
// empty texts.
void segment_labels(const PdfAnnotation& a, bool ring, LabelMaker& make) {
  if (!a.segment_labels || a.hide_segments) return;
  const std::vector<P>& p = a.points;
  for (std::size_t i = 0; i < a.segment_labels->size() && i < p.size(); ++i) {
    const std::string& text = (*a.segment_labels)[i];
    const P* next = i + 1 < p.size() ? &p[i + 1] : ring && p.size() > 1 ? &p[0] : nullptr;
    if (!next || text.empty()) continue;
    make.add(lifted(midpoint(p[i], *next)), text, kSegmentSize, false, kSegmentInk, kSegmentHalo);
  }
}

void add_labels(const PdfAnnotation& a, LabelMaker& make) {
  const std::vector<P>& p = a.points;
  const std::string& label = a.label;
  const std::string& mode = a.mode;
  if (mode == "polyline" || mode == "polygon") {
    const bool ring = mode == "polygon" || a.closed;
    segment_labels(a, ring, make);
    if (label.empty()) return;
    P centroid;
    // The mean of the vertices, not the centroid of the area. The division needs at least one
    // point, which figure_marks checks before it calls.
    for (const P& q : p) centroid.x += q.x, centroid.y += q.y;
    centroid.x /= static_cast<double>(p.size());
    centroid.y /= static_cast<double>(p.size());
    if (mode == "polyline") {
      make.main(centroid, "D = " + label);
    } else {
      make.main(centroid, "A = " + label);
      make.perimeter(centroid, a.perimeter_label);
    }
    return;
  }
  // Modes or point counts that match no branch below get no label.
  if (label.empty()) return;
  if ((mode == "line" || mode == "radius") && p.size() >= 2) {
    make.main(lifted(midpoint(p[0], p[1])), label);
  } else if (mode == "arc" && p.size() >= 3) {
    make.main(lifted(p[1]), label);
  } else if (mode == "circle" && p.size() >= 2) {
    make.main(p[0], "A = " + label);
    make.perimeter(p[0], a.perimeter_label);
  } else if (mode == "angle" && p.size() >= 3) {
    // The sum of the two unit arms points along the bisector whatever their lengths. Arms towards
    // +x and +y put the label about 29.7 units from the vertex on both axes. Arms that cancel out
    // give a zero bisector, and the label stands on the vertex.
    const P ua = unit(p[1], p[0]), uc = unit(p[1], p[2]);
    const P bisector = unit({0, 0}, {ua.x + uc.x, ua.y + uc.y});
    make.main({p[1].x + bisector.x * kAngleLabelDistance, p[1].y + bisector.y * kAngleLabelDistance}, label, true);
  }
}

// The shorter arc about the vertex from the first arm to the second, as points.
std::optional<PointPath> angle_arc(const P& a, const P& v, const P& c, double page_height) {
  const double from = std::atan2(a.y - v.y, a.x - v.x);
  // The two loops below bring the difference into the range above -pi up to pi, which selects the
  // shorter way round. From 170 to -170 degrees the raw turn is -340, which becomes 20.
  double turn = std::atan2(c.y - v.y, c.x - v.x) - from;
  while (turn <= -std::numbers::pi) turn += 2 * std::numbers::pi;
  while (turn > std::numbers::pi) turn -= 2 * std::numbers::pi;
  if (!(std::fabs(turn) >= kMinTurn)) return std::nullopt;
  PointPath arc;
  // Both ends are included, so 24 steps give 25 points.
  for (int k = 0; k <= kAngleArcSteps; ++k) {
    const double t = from + turn * k / kAngleArcSteps;
    arc.points.push_back(page_point({v.x + kAngleArcRadius * std::cos(t), v.y + kAngleArcRadius * std::sin(t)}, page_height));
  }
  return arc;
}

}  // namespace

Point page_point(const AnnotationPoint& p, double page_height) {
  // The flip comes before the scaling, as page_height is in page units: on a sheet 1056 high, (96,
  // 96) becomes (72, 720).
  return {p.x * kPointsPerUnit, (page_height - p.y) * kPointsPerUnit};
}

FigureMarks figure_marks(const PdfAnnotation& a, double page_height, const std::optional<std::vector<double>>& dash) {
  FigureMarks marks;
  const std::vector<P>& p = a.points;
  if (a.mode == "radius" && p.size() >= 2) {
    // Scaled here because an Oval's radii are in points, like its centre.
    const double r = std::hypot(p.back().x - p[0].x, p.back().y - p[0].y) * kPointsPerUnit;
    marks.strokes.push_back({Oval{page_point(p[0], page_height), r, r}, dash, kRadiusCircleStrength});
  } else if (a.mode == "angle" && p.size() >= 3) {
    // The arc has no dash of its own and is drawn solid even when the arms are dashed.
    if (auto arc = angle_arc(p[0], p[1], p[2], page_height)) marks.strokes.push_back({std::move(*arc), std::nullopt, 1});
  }
  if (!a.markup && !p.empty()) {
    LabelMaker make{page_height, marks.labels};
    add_labels(a, make);
  }
  return marks;
}

}  // namespace tavro::pdf
