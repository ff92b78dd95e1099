#pragma once

#include <optional>

#include <pugixml.hpp>

#include "core/model/primitive.hpp"

namespace tavro::dwfx {

// An Image element; X, Y, Width and Height are required.
std::optional<Primitive> parse_image_element(pugi::xml_node element);

}  // namespace tavro::dwfx
