#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro {

// A face of a font file of the system.
struct SystemFontFile {
  std::string path;
  int index = 0;  // the face within a collection
};

// The face fontconfig picks for a CSS family list at that weight and slant, as the page SVG's
// renderers pick it; nothing when it picks none (or fontconfig is missing).
std::optional<SystemFontFile> match_system_font(std::string_view family_list, bool bold, bool italic);

// The face fontconfig matches to a text's family as the page SVG's renderers and the canvas ask for it:
// its family list (css_font_family) at the weight and slant the family's words ask for. Nothing when
// fontconfig matches none.
std::optional<SystemFontFile> system_font_file(std::string_view family);

// The whole of a font file, read in one go; empty when it cannot be read.
std::vector<std::uint8_t> read_font_file(const std::string& path);

}  // namespace tavro
