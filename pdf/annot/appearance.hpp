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

// A further stroke in the style's width over the shape: the circle of a radius, the arc of an angle.
struct ExtraStroke {
  AppearanceShape shape;
  std::optional<std::vector<double>> dash;
  double strength = 1;  // 1 draws the style's colour; less mixes it with white
};

// A line of text centred on its point over a white halo, in Helvetica ("Helv") or Helvetica-Bold ("HeBo").
struct AppearanceLabel {
  Point at;  // the middle of the baseline; with centred, the middle of the text
  std::string text;
  double size = 9;
  bool bold = false;
  Rgb fill{};
  double halo = 0;  // the halo's stroke width
  bool centred = false;
};

// What a figure draws besides its shape.
struct FigureMarks {
  std::vector<ExtraStroke> strokes;
  std::vector<AppearanceLabel> labels;
};

struct Appearance {
  std::string content;
  PdfBox bbox{};
};

// The content of an annotation's appearance in page points (y upward), and its bounding box: the
// drawn points (labels' boxes included) widened by half the line width and one point.
Appearance shape_appearance(const AppearanceStyle& style, const AppearanceShape& shape, const FigureMarks& marks = {});

// A text note's appearance: the lines in Helvetica 10.5 ("Helv"), from the rectangle's top-left corner.
std::string annotation_text_stream(const PdfBox& rect, const std::vector<std::string>& lines, const Rgb& color);

// The dash lengths of a stroke style ("dashed", "dotted", "dashdot"), none for a solid line.
std::optional<std::vector<double>> annotation_dash_pattern(const std::optional<std::string>& style, double width);

// Appends the number with exactly three decimals ("12.000", "-3.500").
void append_fixed3(std::string& out, double value);

}  // namespace tavro::pdf
