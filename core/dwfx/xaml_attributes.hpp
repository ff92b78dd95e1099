#pragma once

// Unprefixed attributes read by the value syntax; absent when missing or not parsed.

#include <optional>
#include <string_view>

#include <pugixml.hpp>

#include "core/dwfx/xaml_path_data.hpp"
#include "core/model/geometry_types.hpp"

namespace tavro::dwfx {

std::optional<double> number_attribute(pugi::xml_node element, std::string_view name);
std::optional<Point> point_attribute(pugi::xml_node element, std::string_view name);
std::optional<Color> color_attribute(pugi::xml_node element, std::string_view name);
// The identity when the attribute is missing or holds fewer than six numbers.
Matrix matrix_attribute(pugi::xml_node element, std::string_view name);
std::optional<PathGeometry> geometry_attribute(pugi::xml_node element, std::string_view name);

}  // namespace tavro::dwfx
