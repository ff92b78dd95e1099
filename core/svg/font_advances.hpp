#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include "core/support/free_type_face.hpp"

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
  // font's character map; nothing when the font has neither. Safe to call from several threads.
  std::optional<double> advance(std::optional<std::uint16_t> glyph, char32_t code_point) const;

 private:
  explicit FontAdvances(std::unique_ptr<FreeTypeFace> face);
  std::unique_ptr<FreeTypeFace> face_;
  mutable std::mutex face_mutex_;  // FreeType may load a glyph into the face to tell its advance
};

}  // namespace tavro::svg
