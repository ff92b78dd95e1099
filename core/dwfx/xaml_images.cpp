/*
 * Reads pictures in their two forms, Image elements and image brushes that fill a path. A brush is
 * handled in two steps: parse_image_brush records its source, viewport, transform and whether that
 * transform holds a height shift, and image_from_brush later combines the record with a path to
 * get the box, the matrix and the clip. Both forms give nothing unless the picture's width and
 * height are positive and its box is finite.
 */
#include "core/dwfx/xaml_images.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core/dwfx/xaml_attributes.hpp"
#include "core/dwfx/xaml_parser.hpp"
#include "core/dwfx/xaml_path_data.hpp"
#include "core/dwfx/xaml_values.hpp"
#include "core/dwfx/xaml_xml.hpp"
#include "core/model/matrix_math.hpp"
#include "core/support/lower_case.hpp"

namespace tavro::dwfx {
namespace {

constexpr std::string_view kXlinkNamespace = "http://www.w3.org/1999/xlink";

// Starts inside out, from +infinity down to -infinity, so the first point sets all four sides.
// While empty is true the sides are infinite and must not be subtracted. The initialisers build on
// min_x, which therefore has to stay the first member.
struct Bounds {
  double min_x = std::numeric_limits<double>::infinity(), min_y = min_x;
  double max_x = -min_x, max_y = -min_x;
  bool empty = true;
  void add(double x, double y) {
    min_x = std::min(min_x, x);
    min_y = std::min(min_y, y);
    max_x = std::max(max_x, x);
    max_y = std::max(max_y, y);
    empty = false;
  }
};

// Bounds of the command points: move and line ends, curve controls and ends, arc ends only.
Bounds command_bounds(const std::vector<PathCommand>& commands) {
  Bounds bounds;
  for (const PathCommand& command : commands) {
    std::visit(
        [&](const auto& c) {
          using T = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<T, QuadTo>) {
            bounds.add(c.x1, c.y1);
          } else if constexpr (std::is_same_v<T, CubicTo>) {
            bounds.add(c.x1, c.y1);
            bounds.add(c.x2, c.y2);
          }
          // ClosePath is left out because it carries no coordinates.
          if constexpr (!std::is_same_v<T, ClosePath>) bounds.add(c.x, c.y);
        },
        command);
  }
  return bounds;
}

// The form this system's DWFx writer gives every image brush: the whole picture (Viewbox 0,0 and the
// viewport's size, absolute) untiled, and a Transform attribute that is never the identity, since it
// carries the image height. Third-party brushes leave the transform out or at the identity.
bool writes_height_shift(pugi::xml_node element, const ImageBrush& brush) {
  if (is_identity(brush.transform) || !attribute(element, "Transform")) return false;
  // A missing attribute compares unequal to the text, so both must be present and spelled exactly
  // like this.
  if (attribute(element, "TileMode") != "None" || attribute(element, "ViewboxUnits") != "Absolute") return false;
  const std::vector<double> viewbox = parse_space_comma_list(attribute(element, "Viewbox").value_or(""));
  // Sizes are compared exactly: Viewbox "0,0,200,100" fits Viewport "10,20,200,100", whose origin
  // does not matter, but not one 200.5 wide.
  return viewbox.size() == 4 && viewbox[0] == 0 && viewbox[1] == 0 && viewbox[2] == brush.viewport[2] &&
         viewbox[3] == brush.viewport[3];
}

}  // namespace

std::optional<BrushResource> parse_image_brush(pugi::xml_node element) {
  const auto source = attribute(element, "ImageSource");
  if (!source) return std::nullopt;
  // A missing Viewport becomes a zero-sized box, which is accepted here and gives no image later
  // in image_from_brush; fewer than four numbers reject the brush at once.
  const std::vector<double> viewport = parse_space_comma_list(attribute(element, "Viewport").value_or("0,0,0,0"));
  if (viewport.size() < 4) return std::nullopt;
  const auto units = attribute(element, "ViewportUnits");
  ImageBrush brush;
  brush.image_source = std::string(*source);
  brush.viewport = {viewport[0], viewport[1], viewport[2], viewport[3]};
  // Only RelativeToBoundingBox, in any letter case, makes the viewport relative; missing or other
  // units count as absolute.
  brush.absolute_units = !(units && equals_ignoring_ascii_case(*units, "RelativeToBoundingBox"));
  brush.transform = matrix_value(element, "Transform");
  // Has to come last, since the check reads the viewport and transform filled in above.
  brush.height_shifted = writes_height_shift(element, brush);
  return brush;
}

std::optional<Primitive> image_from_brush(pugi::xml_node path, const BrushResource& brush) {
  const auto* image_brush = std::get_if<ImageBrush>(&brush);
  if (!image_brush) return std::nullopt;
  auto [x, y, width, height] = image_brush->viewport;
  PathGeometry data = geometry_value(path, "Data").value_or(PathGeometry{});
  std::vector<PathCommand>& commands = data.commands;
  if (!image_brush->absolute_units) {
    const Bounds bounds = command_bounds(commands);
    // Fractions of the path's bounds become page units: for bounds 100..300 by 50..150, the
    // viewport 0.5,0,0.5,1 turns into x 200, y 50, width 100 and height 100. A path without points
    // leaves the viewport as written.
    if (!bounds.empty) {
      const double w = bounds.max_x - bounds.min_x, h = bounds.max_y - bounds.min_y;
      x = bounds.min_x + x * w;
      y = bounds.min_y + y * h;
      width *= w;
      height *= h;
    }
  }
  // Written as a negated "greater than" so that NaN sizes are refused along with zero and negative
  // ones.
  if (!(width > 0 && height > 0) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) ||
      !std::isfinite(height))
    return std::nullopt;
  Matrix matrix = image_brush->transform;
  // Takes the height back out by moving the picture by -height along its own y axis before the
  // transform applies. With c 0, d 1, f 100 and height 100, f becomes 0; c and d carry the same
  // step through rotation and scale.
  if (image_brush->height_shifted) {
    matrix.e -= height * matrix.c;
    matrix.f -= height * matrix.d;
  }
  Image image{image_brush->image_source, x, y, width, height, matrix};
  if (commands.empty()) return Primitive{std::move(image)};
  ClipGroup group;
  group.children.push_back(std::move(image));
  // Only the command list is moved out of data, so its fill rule can still be read on the next
  // line.
  group.clip = std::move(commands);
  group.clip_rule = data.fill_rule;
  return Primitive{std::move(group)};
}

std::optional<Primitive> parse_image_element(pugi::xml_node element) {
  // The order of the names fixes the indexes used below: 2 is the width and 3 the height.
  std::optional<double> box[4];
  const std::string_view names[4] = {"X", "Y", "Width", "Height"};
  for (int i = 0; i < 4; ++i) {
    box[i] = number_attribute(element, names[i]);
    if (!box[i] || !std::isfinite(*box[i])) return std::nullopt;
  }
  if (*box[2] <= 0 || *box[3] <= 0) return std::nullopt;  // nothing to show
  std::string_view name;
  // Source wins over the xlink href, even when it is empty. With neither, the image is still
  // returned, with an empty name.
  if (const auto source = attribute(element, "Source")) {
    name = *source;
  } else if (const auto href = namespaced_attribute(element, kXlinkNamespace, "href")) {
    name = *href;
  }
  return Primitive{Image{std::string(name), *box[0], *box[1], *box[2], *box[3],
                         matrix_value(element, "RenderTransform")}};
}

}  // namespace tavro::dwfx
