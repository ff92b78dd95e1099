/*
 * Reads attributes of an element as numbers, points, colours, matrices and path geometries. The
 * value forms try the attribute first and then go through property_element to the nested form. A
 * null pugixml node has no children or attributes, so a missing step in that chain ends as an
 * absent value or the identity.
 */
#include "core/dwfx/xaml_attributes.hpp"

#include <string>

#include "core/dwfx/xaml_path_geometry.hpp"
#include "core/dwfx/xaml_values.hpp"
#include "core/dwfx/xaml_xml.hpp"
#include "core/support/decimal_number.hpp"

namespace tavro::dwfx {

std::optional<double> number_attribute(pugi::xml_node element, std::string_view name) {
  const auto text = attribute(element, name);
  return text ? parse_decimal_number(*text) : std::nullopt;
}

std::optional<Point> point_attribute(pugi::xml_node element, std::string_view name) {
  const auto text = attribute(element, name);
  return text ? parse_xaml_point(*text) : std::nullopt;
}

std::optional<Color> color_attribute(pugi::xml_node element, std::string_view name) {
  const auto text = attribute(element, name);
  return text ? parse_xaml_color(*text) : std::nullopt;
}

Matrix matrix_attribute(pugi::xml_node element, std::string_view name) {
  const auto text = attribute(element, name);
  return text ? parse_xaml_matrix(*text).value_or(Matrix{}) : Matrix{};
}

std::optional<PathGeometry> geometry_attribute(pugi::xml_node element, std::string_view name) {
  const auto text = attribute(element, name);
  // A present attribute gives a geometry whatever its text holds, so geometry_value then does not
  // look at the property element.
  return text ? std::optional<PathGeometry>(parse_path_geometry(*text)) : std::nullopt;
}

pugi::xml_node property_element(pugi::xml_node element, std::string_view name) {
  if (!element.first_child()) return {};  // most elements: no name to build
  // The prefix is dropped before joining: an element x:Path with the name "Data" looks for
  // "Path.Data".
  const std::string qualified = std::string(xml_local_name(element.name())) + "." + std::string(name);
  return first_child_element(element, qualified);
}

Matrix matrix_value(pugi::xml_node element, std::string_view name) {
  // Tests presence, not success: an attribute that cannot be parsed gives the identity and still
  // hides the property element.
  if (attribute(element, name)) return matrix_attribute(element, name);
  return matrix_attribute(first_child_element(property_element(element, name), "MatrixTransform"), "Matrix");
}

std::optional<PathGeometry> geometry_value(pugi::xml_node element, std::string_view name) {
  if (auto geometry = geometry_attribute(element, name)) return geometry;
  const pugi::xml_node geometry = first_child_element(property_element(element, name), "PathGeometry");
  if (!geometry) return std::nullopt;
  return parse_path_geometry_element(geometry);
}

std::optional<Color> property_brush_color(pugi::xml_node element, std::string_view name) {
  for (pugi::xml_node brush : property_element(element, name).children()) {
    // The first SolidColorBrush decides, even when its Color is missing or unreadable.
    if (is_element(brush, "SolidColorBrush")) return color_attribute(brush, "Color");
  }
  return std::nullopt;
}

}  // namespace tavro::dwfx
