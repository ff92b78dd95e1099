#pragma once

#include <optional>

#include <pugixml.hpp>

#include "core/model/primitive.hpp"

namespace tavro::dwfx {

// A Glyphs element as a Text; needs OriginX, OriginY and a non-empty UnicodeString.
std::optional<Primitive> parse_glyphs(pugi::xml_node element);

}  // namespace tavro::dwfx
