#pragma once

#include <string>
#include <vector>

#include "core/model/geometry_types.hpp"

namespace tavro::svg {

// One stop element per gradient stop: offset with six decimals, stop-color as #RRGGBB, stop-opacity
// with four decimals, every value clamped to 0..1.
void gradient_stops_svg(std::string& out, const std::vector<GradientStop>& stops);

// The linearGradient or radialGradient definition element with that id; false for other paints.
bool gradient_definition(std::string& out, const std::string& id, const Paint& paint);

}  // namespace tavro::svg
