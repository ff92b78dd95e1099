#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/model/boxed.hpp"
#include "core/model/geometry_types.hpp"

namespace tavro {

struct Primitive;

// Key into the page's layer_refs; most primitives have none.
using LayerKey = Boxed<std::string>;

struct Line {
  StrokeStyle stroke;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  LayerKey layer = std::nullopt;
  bool operator==(const Line&) const = default;
};

// Open chain of segments; never filled.
struct Polyline {
  std::vector<Point> points;
  StrokeStyle stroke;
  bool closed = false;
  bool operator==(const Polyline&) const = default;
};

struct Polygon {
  std::vector<Point> points;
  StrokeStyle stroke;
  Paint fill;
  bool operator==(const Polygon&) const = default;
};

// Points (cx + rx·cos t, cy + ry·sin t) for t from start_angle over sweep_angle (radians).
struct Arc {
  StrokeStyle stroke;
  double cx = 0, cy = 0, rx = 0, ry = 0, start_angle = 0, sweep_angle = 0;
  bool operator==(const Arc&) const = default;
};

struct Ellipse {
  StrokeStyle stroke;
  Paint fill;
  double cx = 0, cy = 0, rx = 0, ry = 0;
  bool operator==(const Ellipse&) const = default;
};

struct Path {
  std::vector<PathCommand> commands;
  StrokeStyle stroke;
  LayerKey layer;
  Paint fill;
  Boxed<Paint> fill_gradient;  // preferred to fill by the outputs
  FillRule fill_rule = FillRule::NonZero;
  bool operator==(const Path&) const = default;
};

struct Text {
  std::string text;
  std::string font_family;
  // Advance to the next character in hundredths of the font size; absent keeps the font's own.
  std::vector<std::optional<double>> advances;
  std::string font_uri;  // name of a font resource of the page, empty for none
  LayerKey layer;
  double x = 0, y = 0, font_size = 0;
  Color fill;
  double rotation = 0;  // radians about the origin, on top of matrix
  Matrix matrix;
  // The font's glyph of each character where the source names one (XPS Indices); the others take
  // theirs from the font's character map.
  std::vector<std::optional<std::uint16_t>> glyphs;
  bool operator==(const Text&) const = default;
};

struct Image {
  std::string name;
  double x = 0, y = 0, width = 0, height = 0;
  Matrix matrix;
  LayerKey layer = std::nullopt;
  bool operator==(const Image&) const = default;
};

struct ClipGroup {
  std::vector<Primitive> children;
  std::optional<std::vector<PathCommand>> clip;
  Matrix matrix;
  FillRule clip_rule = FillRule::NonZero;  // which points of the clip outline let the children show
  bool operator==(const ClipGroup&) const;
};

struct Group {
  std::vector<Primitive> children;
  Matrix matrix;
  // The group is a run of that layer's content.
  LayerKey layer = std::nullopt;
  bool operator==(const Group&) const;
};

// Text, far bigger than a line and far rarer, is boxed; get_if_unboxed and visit_unboxed reach it as
// a Text.
using PrimitiveVariant =
    std::variant<Line, Polyline, Polygon, Arc, Ellipse, Path, Boxed<Text>, Image, ClipGroup, Group>;

// One drawing element: a flat tagged value.
struct Primitive : PrimitiveVariant {
  using PrimitiveVariant::PrimitiveVariant;
  const PrimitiveVariant& base() const { return *this; }
  PrimitiveVariant& base() { return *this; }
  bool operator==(const Primitive& other) const { return base() == other.base(); }
};

// What a line costs, with room for a path's fills and layer key: the readers keep millions of these.
static_assert(sizeof(Primitive) <= 136);
static_assert(std::is_nothrow_move_constructible_v<Primitive>);

inline bool ClipGroup::operator==(const ClipGroup& o) const {
  return children == o.children && clip == o.clip && clip_rule == o.clip_rule && matrix == o.matrix;
}
inline bool Group::operator==(const Group& o) const {
  return children == o.children && matrix == o.matrix && layer == o.layer;
}

}  // namespace tavro
