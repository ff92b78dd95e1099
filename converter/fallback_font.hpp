#pragma once

#include <optional>
#include <string_view>

#include "core/model/shared_bytes.hpp"

namespace tavro::converter {

// Fonts of the system for texts whose font the document does not carry: a package that names a font
// part must hold it, or XPS consumers refuse the page. One for each generic family; a family the system
// has none of takes the sans-serif one, and without that nothing.
struct FallbackFonts {
  std::optional<SharedBytes> sans_serif, serif, monospace;

  // The font for a text of that family (a name or a list of them).
  const std::optional<SharedBytes>& for_family(std::string_view family) const;
};

// Loaded once per process.
const FallbackFonts& system_fallback_fonts();

}  // namespace tavro::converter
