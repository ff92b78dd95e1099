#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/support/shared_text.hpp"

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

// The family list for a renderer: the list, each name the CSS grammar would refuse unquoted in quotes,
// then the generic family its words ask for unless it ends in one already; the generic family alone for
// none. So a family the system lacks falls back to the face the other outputs choose for it.
std::string css_font_family(std::string_view family);

// A family as the outputs that draw it in a system face take it: the family list and the weight and
// style its words ask for. Texts one after another mostly share their family, so each thread keeps the
// last family's answer, valid until the thread asks for another.
struct FontFamilyStyle {
  SharedText css;       // css_font_family, shared by the texts of the family
  std::string css_xml;  // css as XML text (append_xml_text), as the page SVG writes it
  FontFamilyTraits traits;
};
const FontFamilyStyle& font_family_style(std::string_view family);

}  // namespace tavro
