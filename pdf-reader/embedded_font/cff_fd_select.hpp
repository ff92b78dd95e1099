#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavro::pdf_reader {

// Mends, in place and without changing its size, what font sanitizers reject in the FDSelect at offset
// at of a CID-keyed CFF program of glyphs glyphs and font_dicts font dictionaries: a first range that
// does not start at glyph 0 (it then covers the glyphs before it), font dictionary indices past the
// FDArray (the first one stands in), a sentinel other than the glyph count. An FDSelect out of bounds or
// of an unknown format is left as it is.
void repair_fd_select(std::vector<std::uint8_t>& cff, std::size_t at, std::size_t glyphs, std::size_t font_dicts);

}  // namespace tavro::pdf_reader
