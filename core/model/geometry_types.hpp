#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "core/model/boxed.hpp"

namespace tavro {

// Red, green, blue and alpha, each nominally 0 to 1.
struct Color {
  float r = 0, g = 0, b = 0, a = 1;
  bool operator==(const Color&) const = default;
};

// Maps (x, y) to (a·x + c·y + e, b·x + d·y + f).
struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  bool operator==(const Matrix&) const = default;
};

struct Point {
  double x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

// Which points a closed outline fills: those it winds around at all (non-zero), or those inside an
// odd number of its contours (even-odd, so a contour inside another cuts a hole).
enum class FillRule : std::uint8_t { NonZero = 0, EvenOdd = 1 };

enum class LineCap : std::uint8_t { Flat = 0, Round = 1, Square = 2 };
enum class LineJoin : std::uint8_t { Miter = 0, Round = 1, Bevel = 2 };

struct StrokeStyle {
  std::vector<double> dash;
  Color color;
  double width = 1;
  LineCap line_cap = LineCap::Flat;
  LineJoin line_join = LineJoin::Miter;
  bool operator==(const StrokeStyle&) const = default;
};

struct GradientStop {
  Color color;
  double offset = 0;
  bool operator==(const GradientStop&) const = default;
};

struct NoPaint {
  bool operator==(const NoPaint&) const = default;
};

struct SolidPaint {
  Color color;
  bool operator==(const SolidPaint&) const = default;
};

struct LinearGradient {
  std::vector<GradientStop> stops;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool user_space = false;
  bool operator==(const LinearGradient&) const = default;
};

struct RadialGradient {
  std::vector<GradientStop> stops;
  double cx = 0, cy = 0, rx = 0, ry = 0, fx = 0, fy = 0;
  bool user_space = false;
  bool operator==(const RadialGradient&) const = default;
};

// Gradients are rare and big: boxed, they leave a paint the size of a colour.
using Paint = std::variant<NoPaint, SolidPaint, Boxed<LinearGradient>, Boxed<RadialGradient>>;

struct MoveTo {
  double x = 0, y = 0;
  bool operator==(const MoveTo&) const = default;
};
struct LineTo {
  double x = 0, y = 0;
  bool operator==(const LineTo&) const = default;
};
struct QuadTo {
  double x1 = 0, y1 = 0, x = 0, y = 0;
  bool operator==(const QuadTo&) const = default;
};
struct CubicTo {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, x = 0, y = 0;
  bool operator==(const CubicTo&) const = default;
};
// Elliptical arc with the meaning of SVG's "A" command; rotation in degrees.
struct ArcTo {
  bool large_arc = false, sweep = false;
  double rx = 0, ry = 0, rotation = 0, x = 0, y = 0;
  bool operator==(const ArcTo&) const = default;
};
struct ClosePath {
  bool operator==(const ClosePath&) const = default;
};

using PathCommand = std::variant<MoveTo, LineTo, QuadTo, CubicTo, ArcTo, ClosePath>;

}  // namespace tavro
