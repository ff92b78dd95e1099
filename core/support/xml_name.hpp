#pragma once

#include <string_view>

namespace tavro {

// The part of a tag name after the last ':' (the whole name when it has none).
std::string_view xml_local_name(std::string_view name);

}  // namespace tavro
