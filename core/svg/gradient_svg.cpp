/*
 * Writes gradients as SVG definition elements that a fill can name by id. gradient_definition
 * tells the paint kinds apart and writes the geometry, then leaves the stops to
 * gradient_stops_svg; both append to the caller's string.
 */
#include "core/svg/gradient_svg.hpp"

#include <algorithm>
#include <cmath>

#include "core/model/color_css.hpp"
#include "core/support/plain_number.hpp"
#include "core/svg/svg_attributes.hpp"

namespace tavro::svg {
namespace {

// Clamped to 0..1; not-a-number becomes 0.
template <typename T>
T unit_interval(T value) {
  // std::clamp would hand not-a-number back as it is, since both of its comparisons are false.
  if (std::isnan(value)) return 0;
  return std::clamp<T>(value, 0, 1);
}

// In user space the coordinates are those of the drawing; otherwise they are fractions of the
// painted shape's bounding box, 0.5 being its middle.
const char* units(bool user_space) { return user_space ? "userSpaceOnUse" : "objectBoundingBox"; }

}  // namespace

void gradient_stops_svg(std::string& out, const std::vector<GradientStop>& stops) {
  for (const GradientStop& stop : stops) {
    // The colour is made opaque because the stop's alpha goes out by itself as stop-opacity below.
    const Color opaque{unit_interval(stop.color.r), unit_interval(stop.color.g),
                       unit_interval(stop.color.b), 1};
    out += "<stop offset=\"";
    append_fixed_number(out, unit_interval(stop.offset), 6);
    out += "\" stop-color=\"";
    out += color_to_css(opaque);
    out += "\" stop-opacity=\"";
    append_fixed_number(out, unit_interval(static_cast<double>(stop.color.a)), 4);
    out += "\"/>";
  }
}

bool gradient_definition(std::string& out, const std::string& id, const Paint& paint) {
  if (const auto* linear = get_if_unboxed<LinearGradient>(&paint)) {
    out += "<linearGradient";
    text_attribute(out, "id", id);
    number_attribute(out, "x1", linear->x1);
    number_attribute(out, "y1", linear->y1);
    number_attribute(out, "x2", linear->x2);
    number_attribute(out, "y2", linear->y2);
    text_attribute(out, "gradientUnits", units(linear->user_space));
    out += '>';
    gradient_stops_svg(out, linear->stops);
    out += "</linearGradient>";
    return true;
  }
  if (const auto* radial = get_if_unboxed<RadialGradient>(&paint)) {
    out += "<radialGradient";
    text_attribute(out, "id", id);
    number_attribute(out, "cx", radial->cx);
    number_attribute(out, "cy", radial->cy);
    number_attribute(out, "r", radial->rx);
    number_attribute(out, "fx", radial->fx);
    number_attribute(out, "fy", radial->fy);
    text_attribute(out, "gradientUnits", units(radial->user_space));
    out += '>';
    gradient_stops_svg(out, radial->stops);
    out += "</radialGradient>";
    return true;
  }
  // Nothing has been appended on this way out, so the caller can fall back on a plain colour.
  return false;
}

}  // namespace tavro::svg
