#pragma once

#include <string>
#include <string_view>

namespace tavro::svg {

// "embedded_" + the file stem of the resource name with "-" as "_"; "embedded_embedded" without a stem.
std::string embedded_font_family(std::string_view name);

}  // namespace tavro::svg
