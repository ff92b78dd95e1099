#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/model/shared_bytes.hpp"
#include "core/support/system_font_file.hpp"

namespace tavro::converter {

// A font program a package carries for texts whose font the document does not: XPS requires every
// Glyphs element to name a font part the package holds.
struct FallbackFont {
  std::string file_name;  // of its part
  SharedBytes program;
};

// The font for the texts of a family (a name or a list of them); nothing when there is none.
using FallbackFonts = std::function<std::optional<FallbackFont>(std::string_view family)>;

// The face of a system font file as a font program a package can carry: the file, or the face taken out
// of a collection into a file of its own; nothing when the face is not a TrueType or OpenType font.
std::optional<FallbackFont> embeddable_font(const SystemFontFile& face);

// The system's face for the family, the one the page SVG and the vector PDF draw the text in
// (system_font_file), else the face of the generic family its words ask for, whichever is the first
// that embeddable_font takes; nothing when neither is. Each face is read once per process.
std::optional<FallbackFont> system_fallback_font(std::string_view family);

// Families whose fallback font a package looks up one by one.
inline constexpr std::size_t kMostLookedUpFamilies = 256;

// The fallback fonts of one package, from fonts, each family's looked up once. Past
// kMostLookedUpFamilies families a family takes the font of the generic family its words ask for, in
// their weight and slant, so that sheets naming endless families are not held up matching each.
FallbackFonts package_fallback_fonts(const FallbackFonts& fonts);

}  // namespace tavro::converter
