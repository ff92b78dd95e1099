#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavro {

// A face of a font file of the system.
struct SystemFontFile {
  std::string path;
  int index = 0;  // the face within a collection
};

// The face fontconfig matches to a text's family as the page SVG's renderers and the canvas ask for it:
// its family list (css_font_family) at the weight and slant the family's words ask for. Nothing when
// fontconfig matches none.
std::optional<SystemFontFile> system_font_file(std::string_view family);

}  // namespace tavro
