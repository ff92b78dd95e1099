/*
 * Reads a sidecar in two walks over its elements: the first ties each refName to the layer in
 * force, the second looks for a paper unit and a plot scale. The layer walk depends on element
 * order, because a layer set by one RenditionSync holds until another names a new one.
 */
#include "core/dwfx/package_sidecar.hpp"

#include <cmath>

#include "core/dwfx/package_xml.hpp"
#include "core/dwfx/xaml_xml.hpp"
#include "core/model/paper_unit_text.hpp"
#include "core/support/decimal_number.hpp"
#include "core/support/white_space.hpp"

namespace tavro::dwfx {
namespace {

// The Name of the last Layer element below element that has one.
std::optional<std::string_view> last_layer_name(pugi::xml_node element) {
  std::optional<std::string_view> name;
  for (pugi::xml_node child : element.children()) {
    for_each_descendant(child, [&](pugi::xml_node node) {
      if (!is_element(node, "Layer")) return;
      if (const auto value = attribute(node, "Name")) name = value;
    });
  }
  return name;
}

// The attribute wins over the text: a Units element with value="mm" and the text "in" gives "mm".
std::optional<std::string_view> value_or_text(pugi::xml_node element) {
  if (const auto value = attribute(element, "value")) return value;
  return element_text(element);
}

std::optional<std::string_view> unit_text(pugi::xml_node element) {
  if (const auto units = attribute(element, "Units")) return units;
  if (const auto units = attribute(element, "PaperUnits")) return units;
  if (is_element(element, "Units")) return value_or_text(element);
  return std::nullopt;
}

std::optional<std::string_view> scale_text(pugi::xml_node element) {
  if (const auto scale = attribute(element, "PlotScale")) return scale;
  if (const auto scale = attribute(element, "Scale")) return scale;
  if (is_element(element, "Scale") || is_element(element, "PlotScale")) return value_or_text(element);
  return std::nullopt;
}

}  // namespace

SidecarData parse_sidecar(std::string_view text) {
  SidecarData data;
  const auto document = parse_part_xml(text);
  if (!document) return data;

  std::optional<std::string> current_layer;
  for_each_descendant(*document, [&](pugi::xml_node element) {
    if (is_element(element, "RenditionSync")) {
      // A RenditionSync without a named layer leaves the earlier layer in force.
      if (const auto name = last_layer_name(element)) current_layer = std::string(*name);
    }
    // References met before the first named layer are dropped; a refName met twice takes the later
    // layer.
    if (!current_layer) return;
    if (const auto ref = attribute(element, "refName")) data.layer_refs[std::string(*ref)] = *current_layer;
  });

  bool done = false;
  for_each_descendant(*document, [&](pugi::xml_node element) {
    // Returning leaves only this callback, not the walk, so the flag makes the remaining elements
    // cheap to pass.
    if (done) return;
    if (!data.paper_unit) {
      if (const auto word = unit_text(element))
        data.paper_unit = paper_unit_from_text(*word);
    }
    if (!data.plot_scale) {
      if (const auto scale = scale_text(element)) {
        const auto value = parse_decimal_number(trim_white_space(*scale));
        // A scale such as "0" or "-2" leaves plot_scale empty, so a later element can still supply
        // it.
        if (value && *value > 0 && std::isfinite(*value)) data.plot_scale = value;
      }
    }
    done = data.paper_unit && data.plot_scale;
  });
  return data;
}

}  // namespace tavro::dwfx
