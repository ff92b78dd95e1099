#pragma once

#include <cstdint>
#include <string>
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

// The generic family a renderer is to be given after the family list, so that a family the system
// lacks falls back to the face the other outputs choose for it: the one its words ask for, or nothing
// when the list ends in a generic family already.
std::string_view generic_fallback(std::string_view family);

// The family list for a renderer: the list, then its generic fallback; the generic family alone for none.
std::string css_font_family(std::string_view family);

}  // namespace tavro
