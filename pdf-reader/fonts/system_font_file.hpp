#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavro::pdf_reader {

// A font file of the system and the face in it.
struct SystemFontFile {
  std::string path;
  int face = 0;
};

// The face fontconfig picks for a CSS family list at that weight and slant, as the page SVG's renderers
// pick it; nothing when it picks none.
std::optional<SystemFontFile> match_system_font(std::string_view family_list, bool bold, bool italic);

}  // namespace tavro::pdf_reader
