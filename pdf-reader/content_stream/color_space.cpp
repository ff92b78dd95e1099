/*
 * Turns the colour operands of a content stream into opaque RGB colours. A cs or CS operand first
 * goes through color_space_kind, which reduces the colour space to a coarse kind; the caller keeps
 * that kind and passes it to operand_color with the operands of each later sc or scn. Spaces are
 * approximated, not converted by profile, and where the kind says too little the number of values
 * decides.
 */
#include "pdf-reader/content_stream/color_space.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "pdf-reader/object_helpers.hpp"

namespace tavro::pdf_reader {
namespace {

// Stands in for a pattern, which is not drawn as such here, when no numbers come with it.
constexpr Color kPatternGray{0.7f, 0.7f, 0.7f, 1};

// std::clamp would return NaN unchanged, so it is turned into 0 first.
float clamped(double v) { return std::isnan(v) ? 0.0f : static_cast<float>(std::clamp(v, 0.0, 1.0)); }

ColorSpaceKind kind_of_name(std::string_view name) {
  if (name == "/DeviceGray" || name == "/CalGray" || name == "/G") return ColorSpaceKind::Gray;
  if (name == "/DeviceRGB" || name == "/CalRGB" || name == "/RGB") return ColorSpaceKind::Rgb;
  if (name == "/DeviceCMYK" || name == "/CMYK") return ColorSpaceKind::Cmyk;
  if (name == "/Pattern") return ColorSpaceKind::Pattern;
  return ColorSpaceKind::Other;
}

// The first element of a colour space array. Families not listed, ICCBased for one, become Other,
// so their colour goes by the number of values.
ColorSpaceKind kind_of_family(std::string_view family) {
  if (family == "/CalGray") return ColorSpaceKind::Gray;
  if (family == "/CalRGB" || family == "/Lab") return ColorSpaceKind::Rgb;
  if (family == "/Pattern") return ColorSpaceKind::Pattern;
  if (family == "/Separation" || family == "/DeviceN") return ColorSpaceKind::Tint;
  return ColorSpaceKind::Other;
}

// The strongest tint sets the darkness, whatever the ink: 0.2 and 0.7 give a grey of 0.3. Without
// tints, or with only zero, negative or NaN ones, the result is white.
Color tint_color(const std::vector<double>& tints) {
  double largest = 0;
  for (const double t : tints) {
    if (t > largest) largest = t;
  }
  const float v = 1 - clamped(largest);
  return {v, v, v, 1};
}

}  // namespace

Color gray_color(double v) { return {clamped(v), clamped(v), clamped(v), 1}; }
Color rgb_color(double r, double g, double b) { return {clamped(r), clamped(g), clamped(b), 1}; }
Color cmyk_color(double c, double m, double y, double k) {
  return {clamped((1 - c) * (1 - k)), clamped((1 - m) * (1 - k)), clamped((1 - y) * (1 - k)), 1};
}

Color color_from_component_count(const std::vector<double>& v) {
  switch (v.size()) {
    case 1: return gray_color(v[0]);
    case 3: return rgb_color(v[0], v[1], v[2]);
    case 4: return cmyk_color(v[0], v[1], v[2], v[3]);
    default: return {0, 0, 0, 1};
  }
}

ColorSpaceKind color_space_kind(const PdfFile& file, const ContentOperand* operand,
                                const std::optional<PdfObject>& resources) {
  if (!operand || operand->kind != ContentOperand::Kind::Name) return ColorSpaceKind::Other;
  const ColorSpaceKind named = kind_of_name(operand->text);
  // Built-in names win over the resources, so a ColorSpace entry is looked up only for a name that
  // kind_of_name does not know.
  if (named != ColorSpaceKind::Other || !resources) return named;
  auto spaces = lookup_dict(file, *resources, "/ColorSpace");
  if (!spaces) return ColorSpaceKind::Other;
  auto entry = spaces->get(operand->text);
  if (!entry) return ColorSpaceKind::Other;
  auto space = file.resolve(*entry);
  if (!space) return ColorSpaceKind::Other;
  // An entry may be just another name; it is matched once and not looked up again, so names that
  // refer to each other cannot loop.
  if (auto name = space->name()) return kind_of_name(*name);
  if (space->kind() == ObjectKind::Array) {
    if (auto family = space->element(0).name()) return kind_of_family(*family);
  }
  return ColorSpaceKind::Other;
}

Color operand_color(std::span<const ContentOperand> operands, ColorSpaceKind kind) {
  std::vector<double> v;
  bool has_name = false;
  for (const ContentOperand& operand : operands) {
    if (operand.is_number()) v.push_back(operand.number);
    has_name = has_name || operand.kind == ContentOperand::Kind::Name;
  }
  switch (kind) {
    case ColorSpaceKind::Gray: return gray_color(v.empty() ? 0 : v[0]);
    // Too few values fall back to their count: one is taken as grey, two give black.
    case ColorSpaceKind::Rgb: return v.size() >= 3 ? rgb_color(v[0], v[1], v[2]) : color_from_component_count(v);
    case ColorSpaceKind::Cmyk:
      return v.size() >= 4 ? cmyk_color(v[0], v[1], v[2], v[3]) : color_from_component_count(v);
    // An uncoloured pattern carries its colour before the pattern's name, so 1 0 0 /P1 scn gives
    // red, while /P1 scn alone gives the grey.
    case ColorSpaceKind::Pattern: return v.empty() ? kPatternGray : color_from_component_count(v);
    case ColorSpaceKind::Tint: return tint_color(v);
    case ColorSpaceKind::Other: return has_name && v.empty() ? kPatternGray : color_from_component_count(v);
  }
  return {0, 0, 0, 1};
}

}  // namespace tavro::pdf_reader
