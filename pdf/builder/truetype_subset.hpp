#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tavro::pdf {

// The TrueType program with the outlines of those glyphs, of the glyphs their composites are made of
// and of glyph 0 only, every other glyph left empty and of no advance (but one later glyphs share) in
// its place so that glyph indices stay, and without the tables PDF readers do not use (layout, kerning, device metrics,
// signature). Nothing when the program has no TrueType outlines whose index can be read.
std::optional<std::vector<std::uint8_t>> subset_truetype(std::span<const std::uint8_t> program,
                                                         std::span<const std::uint16_t> glyphs);

}  // namespace tavro::pdf
