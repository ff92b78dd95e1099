#include "core/dwfx/xaml_attributes.hpp"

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
  return text ? std::optional<PathGeometry>(parse_path_geometry(*text)) : std::nullopt;
}

}  // namespace tavro::dwfx
