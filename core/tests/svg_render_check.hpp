#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavro::testing {

// Parses the SVG strictly with libxml2 and renders it with librsvg; the first error, or nothing.
std::optional<std::string> svg_render_error(std::string_view svg);

}  // namespace tavro::testing
