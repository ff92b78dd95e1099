/*
 * Carries manifest properties over into document metadata and sheet settings. Property keys are
 * matched exactly, and a missing or unusable value leaves its target as it was.
 */
#include "core/dwf/package_properties.hpp"

#include "core/model/paper_unit_text.hpp"
#include "core/support/decimal_number.hpp"
#include "core/support/white_space.hpp"

namespace tavro::dwf {
namespace {

std::optional<std::string> value_of(const PropertyMap& properties, const char* key) {
  const auto found = properties.find(key);
  if (found == properties.end()) return std::nullopt;
  return found->second;
}

}  // namespace

DocumentMetadata read_dwf_properties(const PropertyMap& properties) {
  DocumentMetadata metadata;
  metadata.title = value_of(properties, "title");
  metadata.author = value_of(properties, "author");
  metadata.description = value_of(properties, "description");
  metadata.creation_date = value_of(properties, "creationDate");
  metadata.source_product_vendor = value_of(properties, "sourceProductVendor");
  // Keeps all pairs, the picked-out ones too, in the map's key order.
  metadata.properties.assign(properties.begin(), properties.end());
  return metadata;
}

void apply_section_properties(const PropertyMap& properties, Page& sheet) {
  if (const auto units = value_of(properties, "units")) {
    // A unit text that is not recognised keeps the sheet's present unit.
    if (const auto unit = paper_unit_from_text(*units)) sheet.paper_unit = *unit;
  }
  // The first spelling with a usable value wins, in this order. With plotScale "0" and scale "50",
  // the zero is passed over and the sheet gets 50.
  for (const char* key : {"plotScale", "PlotScale", "scale", "Scale"}) {
    const auto text = value_of(properties, key);
    if (!text) continue;
    const auto scale = parse_decimal_number(trim_white_space(*text));
    if (scale && *scale > 0) {
      sheet.plot_scale = *scale;
      return;
    }
  }
}

}  // namespace tavro::dwf
