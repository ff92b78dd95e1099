/*
 * Reduces a paint to one CSS value, so a gradient becomes a flat colour wherever a fill is written
 * without a gradient definition.
 */
#include "core/model/color_css.hpp"
#include "core/svg/page_svg.hpp"

namespace tavro {
namespace {

std::string first_stop_css(const std::vector<GradientStop>& stops) {
  // front() may not be called on an empty list.
  return stops.empty() ? "none" : color_to_css(stops.front().color);
}

}  // namespace

std::string paint_to_css(const Paint& paint) {
  if (const auto* solid = std::get_if<SolidPaint>(&paint)) return color_to_css(solid->color);
  if (const auto* linear = get_if_unboxed<LinearGradient>(&paint)) return first_stop_css(linear->stops);
  if (const auto* radial = get_if_unboxed<RadialGradient>(&paint)) return first_stop_css(radial->stops);
  return "none";
}

}  // namespace tavro
