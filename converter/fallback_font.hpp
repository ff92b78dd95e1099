#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/model/shared_bytes.hpp"

namespace tavro::converter {

// A font program a package carries for texts whose font the document does not: XPS requires every
// Glyphs element to name a font part the package holds.
struct FallbackFont {
  std::string file_name;  // of its part
  SharedBytes program;
};

// The font for the texts of a family (a name or a list of them); nothing when there is none.
using FallbackFonts = std::function<std::optional<FallbackFont>(std::string_view family)>;

// The system's face for the family, the one the page SVG and the vector PDF draw the text in
// (system_font_file), when it is a whole TrueType or OpenType file. Each file is read once per process.
std::optional<FallbackFont> system_fallback_font(std::string_view family);

// Families whose fallback font a package looks up one by one.
inline constexpr std::size_t kMostLookedUpFamilies = 256;

// The fallback fonts of one package, from fonts, each family's looked up once. Past
// kMostLookedUpFamilies families a family takes the font of the generic family its words ask for, in
// their weight and slant, so that sheets naming endless families are not held up matching each.
FallbackFonts package_fallback_fonts(const FallbackFonts& fonts);

}  // namespace tavro::converter
