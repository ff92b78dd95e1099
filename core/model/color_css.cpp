/*
 * Turns a colour with float channels into CSS text, choosing the form by its alpha.
 */
#include "core/model/color_css.hpp"

#include <cmath>
#include <charconv>

#include "core/support/hex_text.hpp"

namespace tavro {

int channel_byte(float channel) {
  if (std::isnan(channel)) return 0;
  const float scaled = channel * 255.0f;
  if (scaled <= 0) return 0;
  // Both ends are cut off before the cast, which is undefined for values an int cannot hold. A
  // channel of 0.5 gives 127.5 and so 127.
  if (scaled >= 255) return 255;
  return static_cast<int>(scaled);
}

std::string color_to_css(const Color& color) {
  const int r = channel_byte(color.r), g = channel_byte(color.g), b = channel_byte(color.b);
  if (color.a <= 0) return "none";
  if (color.a < 1) {
    char text[64];
    char* end = text;
    for (const int channel : {r, g, b}) {
      end = std::to_chars(end, text + sizeof text, channel).ptr;
      *end++ = ',';
    }
    // Three decimals always: 0.5 is written as 0.500, and 0.9999 as 1.000 though it is still below
    // 1.
    end = std::to_chars(end, text + sizeof text, static_cast<double>(color.a), std::chars_format::fixed, 3).ptr;
    std::string css = "rgba(";
    css.append(text, end);
    css += ')';
    return css;
  }
  // The seven characters made at once, rather than the string grown by each.
  char hex[7] = {'#'};
  char* end = hex + 1;
  for (const int channel : {r, g, b}) end = write_hex_byte(end, static_cast<std::uint8_t>(channel), HexCase::Upper);
  return std::string(hex, end);
}

}  // namespace tavro
