#pragma once

#include <string_view>
#include <vector>

#include "core/model/geometry_types.hpp"

namespace tavro::dwfx {

// Path markup as absolute commands with the fill rule it states.
struct PathGeometry {
  std::vector<PathCommand> commands;
  // XPS fills even-odd unless the markup starts with "F1".
  FillRule fill_rule = FillRule::EvenOdd;
};

// Path markup (M L H V C S Q A Z and their relative forms, the F fill-rule prefix: F0 even-odd, F1
// non-zero). Characters outside a command's numbers are skipped one by one; never fails.
PathGeometry parse_path_geometry(std::string_view text);
// The commands of parse_path_geometry alone.
std::vector<PathCommand> parse_path_data(std::string_view text);

}  // namespace tavro::dwfx
