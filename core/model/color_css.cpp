#include "core/model/color_css.hpp"

#include <cmath>
#include <charconv>
#include <cstdio>

namespace tavro {
namespace {

int channel_byte(float channel) {
  if (std::isnan(channel)) return 0;
  const float scaled = channel * 255.0f;
  if (scaled <= 0) return 0;
  if (scaled >= 255) return 255;
  return static_cast<int>(scaled);
}

}  // namespace

std::string color_to_css(const Color& color) {
  const int r = channel_byte(color.r), g = channel_byte(color.g), b = channel_byte(color.b);
  char text[48];
  if (color.a <= 0) return "none";
  if (color.a < 1) {
    std::snprintf(text, sizeof text, "rgba(%d,%d,%d,", r, g, b);
    std::string css = text;
    char alpha[16];
    const auto end = std::to_chars(alpha, alpha + sizeof alpha, static_cast<double>(color.a),
                                   std::chars_format::fixed, 3).ptr;
    css.append(alpha, end);
    css += ')';
    return css;
  }
  std::snprintf(text, sizeof text, "#%02X%02X%02X", r, g, b);
  return text;
}

}  // namespace tavro
