#pragma once

#include <optional>

#include <pugixml.hpp>

#include "core/dwfx/xaml_brush_scope.hpp"
#include "core/model/primitive.hpp"

namespace tavro::dwfx {

// A Path element, its resource references looked up in scope.
std::optional<Primitive> parse_path_in_scope(pugi::xml_node element, const BrushScope& scope);

}  // namespace tavro::dwfx
