#pragma once

#include <memory>
#include <vector>

#include "core/model/geometry_types.hpp"
#include "pdf-reader/content_stream/color_space.hpp"

namespace tavro::pdf_reader {

// A clip outline in page units and the rule that says which points it lets through; inside a form,
// the clip the form was drawn under still applies around it.
struct ClipPath {
  std::vector<PathCommand> commands;
  FillRule rule = FillRule::NonZero;
  std::shared_ptr<const ClipPath> enclosing;
};

// One entry of the graphics-state stack. The clip is shared between saved states, never copied by q.
struct GraphicsState {
  std::vector<double> dash;  // user-space lengths
  std::shared_ptr<const ClipPath> clip;
  Matrix ctm;
  Color stroke_color{0, 0, 0, 1};
  Color fill_color{0, 0, 0, 1};
  double line_width = 1;  // user-space units
  float stroke_alpha = 1;
  float fill_alpha = 1;
  LineCap line_cap = LineCap::Flat;
  LineJoin line_join = LineJoin::Miter;
  ColorSpaceKind fill_space = ColorSpaceKind::Gray;
  ColorSpaceKind stroke_space = ColorSpaceKind::Gray;
};

// PDF's cap and join numbers, truncated toward zero: 1 Round, 2 Square or Bevel, anything else the first.
LineCap line_cap_from(double value);
LineJoin line_join_from(double value);

}  // namespace tavro::pdf_reader
