#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tavro::converter {

// Whether the face of a font file is an OpenType font with PostScript outlines ("OTTO").
bool has_postscript_outlines(std::span<const std::uint8_t> program);

// Face `index` of a font file as a TrueType or OpenType program of its own: the file itself when it is
// one (face 0), the face's tables taken out of a font collection (.ttc) when it is one. Nothing for any
// other file (Type 1, bitmap, compressed web fonts), a face the file does not hold, or tables that lie
// outside it.
std::optional<std::vector<std::uint8_t>> standalone_face(std::span<const std::uint8_t> file, int index);

}  // namespace tavro::converter
