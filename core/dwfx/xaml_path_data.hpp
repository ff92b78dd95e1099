#pragma once

#include <string_view>
#include <vector>

#include "core/model/geometry_types.hpp"

namespace tavro::dwfx {

// Path markup (M L H V C S Q A Z and their relative forms, the F fill-rule prefix) as absolute
// commands. Characters outside a command's numbers are skipped one by one; never fails.
std::vector<PathCommand> parse_path_data(std::string_view text);

}  // namespace tavro::dwfx
