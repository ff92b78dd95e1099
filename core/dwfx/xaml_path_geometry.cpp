/*
 * Turns a geometry element into one list of drawing commands and a fill rule. Markup in the
 * Figures attribute goes whole to parse_path_geometry; otherwise a PathFigure below the element
 * becomes a move, the commands of its segments in document order and, if closed, a close.
 * Incomplete data is dropped without an error.
 */
#include "core/dwfx/xaml_path_geometry.hpp"

#include <vector>

#include "core/dwfx/xaml_attributes.hpp"
#include "core/dwfx/xaml_values.hpp"
#include "core/dwfx/xaml_xml.hpp"

namespace tavro::dwfx {
namespace {

// A last number without a partner is dropped, so "1,2 3" gives the single point (1, 2); a missing
// attribute gives no points.
std::vector<Point> points_attribute(pugi::xml_node element, std::string_view name) {
  const std::vector<double> numbers = parse_space_comma_list(attribute(element, name).value_or(""));
  std::vector<Point> points;
  for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) points.push_back({numbers[i], numbers[i + 1]});
  return points;
}

bool true_attribute(pugi::xml_node element, std::string_view name) {
  return attribute(element, name).value_or("") == "true";
}

void add_segment(pugi::xml_node segment, std::vector<PathCommand>& out) {
  const std::vector<Point> points = points_attribute(segment, "Points");
  if (is_element(segment, "PolyLineSegment")) {
    for (const Point& p : points) out.push_back(LineTo{p.x, p.y});
  } else if (is_element(segment, "PolyBezierSegment")) {
    // A curve takes three points, two controls and an end, so 7 points give two curves and the
    // seventh is left out.
    for (std::size_t i = 0; i + 2 < points.size(); i += 3)
      out.push_back(CubicTo{points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, points[i + 2].x, points[i + 2].y});
  } else if (is_element(segment, "PolyQuadraticBezierSegment")) {
    for (std::size_t i = 0; i + 1 < points.size(); i += 2)
      out.push_back(QuadTo{points[i].x, points[i].y, points[i + 1].x, points[i + 1].y});
  } else if (is_element(segment, "ArcSegment")) {
    const auto to = point_attribute(segment, "Point");
    const auto size = point_attribute(segment, "Size");
    if (!to || !size) return;
    // With y growing downwards, a clockwise sweep runs towards growing angles: SVG's sweep flag 1.
    out.push_back(ArcTo{true_attribute(segment, "IsLargeArc"),
                        attribute(segment, "SweepDirection").value_or("") == "Clockwise", size->x, size->y,
                        number_attribute(segment, "RotationAngle").value_or(0), to->x, to->y});
  }
}

}  // namespace

PathGeometry parse_path_geometry_element(pugi::xml_node geometry) {
  PathGeometry result;
  // A Figures attribute wins even when it is empty: PathFigure elements are then not looked at.
  if (const auto figures = attribute(geometry, "Figures")) result = parse_path_geometry(*figures);
  else {
    for_each_descendant(geometry, [&](pugi::xml_node figure) {
      if (!is_element(figure, "PathFigure")) return;
      const auto start = point_attribute(figure, "StartPoint");
      // Segments hold no start of their own, so a figure without a readable one is skipped
      // together with them.
      if (!start) return;
      result.commands.push_back(MoveTo{start->x, start->y});
      for (pugi::xml_node segment : figure.children()) add_segment(segment, result.commands);
      if (true_attribute(figure, "IsClosed")) result.commands.push_back(ClosePath{});
    });
  }
  // Set last, so the attribute alone decides and replaces a rule read from an F prefix in Figures.
  result.fill_rule = attribute(geometry, "FillRule").value_or("") == "NonZero" ? FillRule::NonZero : FillRule::EvenOdd;
  return result;
}

}  // namespace tavro::dwfx
