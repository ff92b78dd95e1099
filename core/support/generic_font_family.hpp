#pragma once

#include <cstdint>
#include <string_view>

namespace tavro {

enum class GenericFontFamily : std::uint8_t { SansSerif, Serif, Monospace };

// What a font family name, or a list of them, asks for, read from words in it.
struct FontFamilyTraits {
  // "mono" and Courier are monospace; "serif", Times and Roman are serif, but a "sans-serif" is not;
  // anything else is sans-serif.
  GenericFontFamily generic = GenericFontFamily::SansSerif;
  bool bold = false;    // bold, heavy or black
  bool italic = false;  // italic or oblique
};

FontFamilyTraits font_family_traits(std::string_view family);

}  // namespace tavro
