#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/support/free_type_face.hpp"

namespace tavro::pdf {

// A glyph's outline in font units, y up, as SVG path data: each contour starts at its point (x, y),
// and the text from its offset (to the next contour's) draws the rest of it with relative commands,
// closed.
struct GlyphOutline {
  struct Contour {
    std::int32_t x = 0, y = 0;
    std::size_t offset = 0;
  };
  std::vector<Contour> contours;
  std::string path;
  double advance = 0;  // font units
};

// A font program opened by FreeType for its glyph outlines, each read once. Used by one thread at a
// time; the program's bytes must outlive it.
class OutlineFace {
 public:
  static std::unique_ptr<OutlineFace> open(std::span<const std::uint8_t> program);
  // A face of a font file read whole, its bytes then held by the face.
  static std::unique_ptr<OutlineFace> open_file_bytes(std::vector<std::uint8_t> bytes, int index);
  OutlineFace(const OutlineFace&) = delete;
  OutlineFace& operator=(const OutlineFace&) = delete;

  // The character's glyph in the face's character map; 0 when it has none.
  unsigned glyph_of(char32_t code_point) const;
  // Nothing when FreeType cannot load the glyph.
  const GlyphOutline* outline(unsigned glyph);
  // The kerning between two glyphs in font units (the legacy table only).
  double kerning(unsigned left, unsigned right) const;
  double units_per_em() const;

 private:
  OutlineFace() = default;
  std::vector<std::uint8_t> own_bytes_;
  std::unique_ptr<FreeTypeFace> face_;
  std::unordered_map<unsigned, std::optional<GlyphOutline>> outlines_;
  bool load(std::span<const std::uint8_t> program, int index);
};

}  // namespace tavro::pdf
