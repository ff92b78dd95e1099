/*
 * Builds a Text from a Glyphs element. A missing origin or string gives nothing, while every other
 * attribute falls back to a default or stays empty.
 */
#include "core/dwfx/xaml_glyphs.hpp"

#include <string>

#include "core/dwfx/xaml_attributes.hpp"
#include "core/dwfx/xaml_values.hpp"
#include "core/dwfx/xaml_xml.hpp"

namespace tavro::dwfx {
namespace {

// Size of a run that states none.
constexpr double kDefaultFontSize = 12;
constexpr std::string_view kDefaultFontFamily = "Arial";
// Stands for a family given by a font file, whose real name the page does not say.
constexpr std::string_view kFontFileFamily =
    "Arial Narrow, Roboto Condensed, DejaVu Sans Condensed, sans-serif";

std::string font_family(pugi::xml_node element) {
  const std::string_view family = attribute(element, "FontFamily").value_or(kDefaultFontFamily);
  // A leading '/' or a dot anywhere marks a font file, as in "/Fonts/a.odttf", so a family name
  // containing a dot gets the substitute list as well.
  if (family.starts_with('/') || family.find('.') != std::string_view::npos) {
    return std::string(kFontFileFamily);
  }
  return std::string(family);
}

}  // namespace

std::optional<Primitive> parse_glyphs(pugi::xml_node element) {
  const auto x = number_attribute(element, "OriginX");
  const auto y = number_attribute(element, "OriginY");
  if (!x || !y) return std::nullopt;
  const auto unicode = attribute(element, "UnicodeString");
  if (!unicode || unicode->empty()) return std::nullopt;
  Text text;
  text.x = *x;
  text.y = *y;
  text.font_size = number_attribute(element, "FontRenderingEmSize").value_or(kDefaultFontSize);
  text.text = std::string(*unicode);
  // The property element is consulted only when there is no Fill attribute; an attribute that
  // gives no colour leads to opaque black, not to the property element.
  const auto fill = attribute(element, "Fill") ? color_attribute(element, "Fill") : property_brush_color(element, "Fill");
  text.fill = fill.value_or(Color{0, 0, 0, 1});
  text.font_family = font_family(element);
  text.font_uri = std::string(attribute(element, "FontUri").value_or(""));
  if (const auto indices = attribute(element, "Indices")) {
    text.advances = parse_glyph_advances(*indices);
    text.glyphs = parse_glyph_indices(*indices);
  }
  text.matrix = matrix_value(element, "RenderTransform");
  // Set before any enclosing canvas hands down its own name, so the element's own Name wins in
  // assign_layer_key.
  if (const auto name = attribute(element, "Name")) text.layer = std::string(*name);
  text.rotation = 0;
  return Primitive{std::move(text)};
}

}  // namespace tavro::dwfx
