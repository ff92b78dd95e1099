#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace tavro::pdf_reader {

// A bare CFF program (a PDF's CIDFontType0C or Type1C font file) inside an OpenType container, so font
// loaders that take only sfnt programs can draw its glyphs.
struct CffSfnt {
  std::vector<std::uint8_t> program;      // "OTTO" with CFF, head, hhea, hmtx and maxp; no cmap yet
  std::vector<std::uint16_t> glyph_cids;  // by glyph ID: the CID it shows (its glyph ID unless CID-keyed)
};

// Nothing when the CFF header, its indexes or its top dictionary are out of bounds or malformed.
// Advances come from widths (thousandths of the em, by CID), default_width where a CID has none.
std::optional<CffSfnt> wrap_cff_program(std::span<const std::uint8_t> cff,
                                        const std::unordered_map<std::uint32_t, double>& widths,
                                        double default_width);

}  // namespace tavro::pdf_reader
