#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace tavro::pdf {

// A glyph's outline in font units, y up: ops holds 'M', 'L', 'Q', 'C' and 'Z', points the x, y pairs
// they take (1, 1, 2, 3 and 0 pairs).
struct GlyphOutline {
  std::vector<char> ops;
  std::vector<float> points;
  double advance = 0;  // font units
};

// A font program opened by FreeType for its glyph outlines, each read once. Used by one thread at a
// time; the program's bytes must outlive it.
class OutlineFace {
 public:
  static std::unique_ptr<OutlineFace> open(std::span<const std::uint8_t> program);
  // A face of a font file read whole, its bytes then held by the face.
  static std::unique_ptr<OutlineFace> open_file_bytes(std::vector<std::uint8_t> bytes, int index);
  ~OutlineFace();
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
  FT_LibraryRec_* library_ = nullptr;
  FT_FaceRec_* face_ = nullptr;
  std::vector<std::uint8_t> own_bytes_;
  std::unordered_map<unsigned, std::optional<GlyphOutline>> outlines_;
  bool load(std::span<const std::uint8_t> program, int index);
};

}  // namespace tavro::pdf
