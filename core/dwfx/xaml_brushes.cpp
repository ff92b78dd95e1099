/*
 * Turns brush elements into brush values and gathers them by key. parse_resource_dictionary sends
 * keyed brushes through brush_value, which relies on parse_gradient_brush and its stops for the
 * gradients. merge_canvas_resources adds the part that find_external_dictionary matches to a
 * Source, then the inline brushes. Inserting overwrites, so the order of these steps decides which
 * brush a key ends up with.
 */
#include "core/dwfx/xaml_brushes.hpp"

#include <cstddef>
#include <string>

#include "core/dwfx/package_names.hpp"
#include "core/dwfx/xaml_attributes.hpp"
#include "core/dwfx/xaml_parser.hpp"
#include "core/dwfx/xaml_values.hpp"
#include "core/dwfx/xaml_xml.hpp"
#include "core/support/lower_case.hpp"

namespace tavro::dwfx {
namespace {

std::optional<BrushResource> brush_value(pugi::xml_node element) {
  const std::string_view name = xml_local_name(element.name());
  if (name == "LinearGradientBrush" || name == "RadialGradientBrush") {
    if (auto paint = parse_gradient_brush(element)) return GradientBrush{std::move(*paint)};
    return std::nullopt;
  }
  if (name == "SolidColorBrush") {
    if (const auto color = color_attribute(element, "Color")) return SolidBrush{*color};
    return std::nullopt;
  }
  if (name == "ImageBrush") return parse_image_brush(element);
  return std::nullopt;
}

}  // namespace

// Tries the strictest match first: the exact name, then a name ending in source, then an equal
// file name, the last two ignoring case. "Res.xml" finds "docs/1/res.xml" by its ending, while
// "old/Res.xml" finds it only by file name. Among several matches in one pass, the first in the
// container's order wins.
const BrushDictionary* find_external_dictionary(const ExternalDictionaries& external, std::string_view source) {
  if (const auto exact = external.find(source); exact != external.end()) return &exact->second;
  const std::string lower_source = ascii_lower(source);
  for (const auto& [name, dictionary] : external) {
    if (ascii_lower(name).ends_with(lower_source)) return &dictionary;
  }
  for (const auto& [name, dictionary] : external) {
    if (equals_ignoring_ascii_case(file_name_of(name), file_name_of(source))) return &dictionary;
  }
  return nullptr;
}

std::optional<Paint> parse_gradient_brush(pugi::xml_node element) {
  std::vector<GradientStop> stops = parse_gradient_stops(element);
  if (stops.empty()) return std::nullopt;
  const auto mapping = attribute(element, "MappingMode");
  // A missing MappingMode counts as absolute; a value other than that word makes the coordinates
  // not user space.
  const bool user_space = !mapping || equals_ignoring_ascii_case(*mapping, "absolute");
  if (is_element(element, "LinearGradientBrush")) {
    const auto start = point_attribute(element, "StartPoint");
    const auto end = point_attribute(element, "EndPoint");
    if (!start || !end) return std::nullopt;
    return LinearGradient{std::move(stops), start->x, start->y, end->x, end->y, user_space};
  }
  if (is_element(element, "RadialGradientBrush")) {
    const auto center = point_attribute(element, "Center");
    if (!center) return std::nullopt;
    // Without a readable GradientOrigin the focus sits on the centre; a radius that is missing or
    // unreadable becomes 1.
    const Point focus = point_attribute(element, "GradientOrigin").value_or(*center);
    return RadialGradient{std::move(stops),
                          center->x,
                          center->y,
                          number_attribute(element, "RadiusX").value_or(1),
                          number_attribute(element, "RadiusY").value_or(1),
                          focus.x,
                          focus.y,
                          user_space};
  }
  return std::nullopt;
}

std::vector<GradientStop> parse_gradient_stops(pugi::xml_node element) {
  std::vector<GradientStop> stops;
  for_each_descendant(element, [&](pugi::xml_node node) {
    if (!is_element(node, "GradientStop")) return;
    const auto color = color_attribute(node, "Color");
    if (!color) return;
    // Stops keep the order in which they are met and are not sorted by offset. One without a
    // readable colour has been dropped above, while one without an offset counts as 0.
    stops.push_back(GradientStop{*color, number_attribute(node, "Offset").value_or(0)});
  });
  return stops;
}

void parse_resource_dictionary(pugi::xml_node element, BrushDictionary& target) {
  for_each_descendant(element, [&](pugi::xml_node node) {
    const std::string_view name = xml_local_name(node.name());
    if (name != "LinearGradientBrush" && name != "RadialGradientBrush" && name != "SolidColorBrush" &&
        name != "ImageBrush") {
      return;
    }
    // Key usually carries a prefix, as in x:Key, so the lookup must not depend on the namespace.
    const auto key = attribute_in_any_namespace(node, "Key");
    if (!key) return;
    auto value = brush_value(node);
    // A brush that cannot be read leaves an earlier entry of the same key in place.
    if (!value) return;
    target.insert_or_assign(std::string(*key), std::move(*value));
  });
}

void merge_canvas_resources(pugi::xml_node element, const ExternalDictionaries& external,
                            BrushDictionary& target) {
  for (pugi::xml_node child : element.children()) {
    if (!is_element(child, "ResourceDictionary")) continue;
    if (const auto source = attribute(child, "Source")) {
      if (const BrushDictionary* part = find_external_dictionary(external, *source)) {
        // Values are copied, not moved, because the part's dictionary is const here and stays in
        // use for other canvases.
        for (const auto& [key, value] : *part) target.insert_or_assign(key, value);
      }
    }
    // Runs after the part is merged, so an inline brush replaces the part's brush of the same key.
    parse_resource_dictionary(child, target);
  }
}

}  // namespace tavro::dwfx
