#pragma once

#include <string>
#include <vector>

#include "core/model/geometry_types.hpp"

namespace tavro::svg {

// SVG path data of the commands, values as stored, each command followed by one space.
void path_data_to_svg(std::string& out, const std::vector<PathCommand>& commands);

}  // namespace tavro::svg
