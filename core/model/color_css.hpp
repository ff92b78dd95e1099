#pragma once

#include <string>

#include "core/model/geometry_types.hpp"

namespace tavro {

// "none" when fully transparent, rgba(R,G,B,A.AAA) when partly, else #RRGGBB.
std::string color_to_css(const Color& color);

}  // namespace tavro
