#pragma once

#include <string>
#include <string_view>

namespace tavro::app {

// The file name a compare result shows for a path: its last component, or "(sem nome)" when the path
// has none or it is not valid UTF-8.
std::string file_display_name(std::string_view path);

}  // namespace tavro::app
