#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/model/geometry_types.hpp"

namespace tavro::pdf {

// Lower-left x, lower-left y, upper-right x, upper-right y, in points.
using PdfBox = std::array<double, 4>;
using Rgb = std::array<double, 3>;

struct AppearanceStyle {
  double width = 1;  // points
  std::optional<std::vector<double>> dash;
  Rgb color{};  // stroke and fill
  bool filled = false;
};

// Straight segments through the points.
struct PointPath {
  std::vector<Point> points;
  bool closed = false;
};
// A closed outline of scallops along the polygon through the points.
struct CloudOutline {
  std::vector<Point> points;
};
// One segment with optional open arrowheads.
struct Segment {
  Point start, end;
  bool head_at_start = false;
  bool head_at_end = false;
};
// An ellipse with axes parallel to the page.
struct Oval {
  Point center;
  double rx = 0, ry = 0;
};
using AppearanceShape = std::variant<PointPath, CloudOutline, Segment, Oval>;

struct Appearance {
  std::string content;
  PdfBox bbox{};
};

// The content of an annotation's appearance in page points (y upward), and its bounding box: the
// drawn points widened by half the line width and one point.
Appearance shape_appearance(const AppearanceStyle& style, const AppearanceShape& shape);

// A text note's appearance: the lines in Helvetica 10.5 ("Helv"), from the rectangle's top-left corner.
std::string annotation_text_stream(const PdfBox& rect, const std::vector<std::string>& lines, const Rgb& color);

// The dash lengths of a stroke style ("dashed", "dotted", "dashdot"), none for a solid line.
std::optional<std::vector<double>> annotation_dash_pattern(const std::optional<std::string>& style, double width);

// Appends the number with exactly three decimals ("12.000", "-3.500").
void append_fixed3(std::string& out, double value);

}  // namespace tavro::pdf
