#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace tavro::svg {

// The advance widths of a TrueType or OpenType font's glyphs, read once from its program.
class FontAdvances {
 public:
  // Nothing when the bytes are not a scalable font; the bytes must outlive the object.
  static std::unique_ptr<FontAdvances> load(std::span<const std::uint8_t> program);
  ~FontAdvances();
  FontAdvances(const FontAdvances&) = delete;
  FontAdvances& operator=(const FontAdvances&) = delete;

  // The advance in hundredths of the em of the glyph given, or else of the character's glyph in the
  // font's character map; nothing when the font has neither.
  std::optional<double> advance(std::optional<std::uint16_t> glyph, char32_t code_point) const;

 private:
  struct Face;
  explicit FontAdvances(std::unique_ptr<Face> face);
  std::unique_ptr<Face> face_;
};

}  // namespace tavro::svg
