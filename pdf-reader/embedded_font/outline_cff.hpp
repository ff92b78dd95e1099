#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace tavro::pdf_reader {

// A bare CFF program of the given glyphs of a font FreeType has loaded (a Type 1 or TrueType program), in
// that order (the first stands as .notdef) and with their names, each outline as FreeType draws it
// written in a Type 2 charstring: subroutines,
// flex and accented characters come out as the lines and curves they draw; hints are left out. The
// program is in thousandths of the em, the CFF default. Given advances (thousandths of the em, one a
// glyph), each glyph is stretched across to its advance. Nothing when a glyph does not load or is not
// made of lines and curves, or the glyphs are too many or too large for a CFF program.
std::optional<std::vector<std::uint8_t>> outlines_to_cff(FT_Face face, std::span<const FT_UInt> glyphs,
                                                         std::string_view font_name,
                                                         std::span<const double> advances = {});

}  // namespace tavro::pdf_reader
