#pragma once

#include <string>

#include "core/model/geometry_types.hpp"

namespace tavro {

// A colour channel of 0–1 as a byte, cut down (not rounded); not a number gives 0.
int channel_byte(float channel);

// "none" when fully transparent, rgba(R,G,B,A.AAA) when partly, else #RRGGBB.
std::string color_to_css(const Color& color);

}  // namespace tavro
