#pragma once

// Unprefixed attributes read by the value syntax; absent when missing or not parsed. The *_value forms
// also read the property-element form of the attribute (<Path.Data>, <Canvas.RenderTransform> ...),
// which XPS allows in place of the attribute.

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

// The child element <Local.name> of the element, or a null node.
pugi::xml_node property_element(pugi::xml_node element, std::string_view name);
// The attribute, else a MatrixTransform in the property element; the identity without either.
Matrix matrix_value(pugi::xml_node element, std::string_view name);
// The attribute, else a PathGeometry in the property element (its Figures or PathFigure elements).
std::optional<PathGeometry> geometry_value(pugi::xml_node element, std::string_view name);
// The colour of a SolidColorBrush in the property element.
std::optional<Color> property_brush_color(pugi::xml_node element, std::string_view name);

}  // namespace tavro::dwfx
