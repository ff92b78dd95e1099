/*
 * Caches one stroke's formatted attributes as two strings and rebuilds both only when a bitwise
 * comparison finds that the style or the scale has changed.
 */
#include "core/svg/stroke_text.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "core/model/color_css.hpp"
#include "core/svg/stroke_svg.hpp"
#include "core/svg/svg_attributes.hpp"

namespace tavro::svg {
namespace {

// Bitwise, so that -0 and 0, written differently, are not taken for each other.
bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }
bool same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

bool same_bits(const Color& a, const Color& b) {
  return same_bits(a.r, b.r) && same_bits(a.g, b.g) && same_bits(a.b, b.b) && same_bits(a.a, b.a);
}

// Dash lists of different lengths compare unequal. A new StrokeStyle field that affects the
// written text must be compared here too, or set would keep stale attributes.
bool same_bits(const StrokeStyle& a, const StrokeStyle& b) {
  return same_bits(a.width, b.width) && same_bits(a.color, b.color) && a.line_cap == b.line_cap &&
         a.line_join == b.line_join &&
         std::equal(a.dash.begin(), a.dash.end(), b.dash.begin(), b.dash.end(),
                    [](double x, double y) { return same_bits(x, y); });
}

}  // namespace

void StrokeText::set(const StrokeStyle& style, double stroke_scale) {
  // Without set_, a first style equal to the default members would match and leave both strings
  // empty. raster_ needs no comparison, as only the constructor sets it.
  if (set_ && same_bits(stroke_scale, stroke_scale_) && same_bits(style, style_)) return;
  set_ = true;
  style_ = style;
  stroke_scale_ = stroke_scale;
  head_.clear();
  text_attribute(head_, "stroke", color_to_css(style.color));
  number_attribute(head_, "stroke-width", stroke_width(style, stroke_scale, raster_));
  tail_.clear();
  stroke_attrs(tail_, style, stroke_scale, raster_);
  tail_ += " />";
}

}  // namespace tavro::svg
