/*
 * Looks up glyph advances in a font face that stays open for the object's life, with one lock
 * around each lookup because the face is shared.
 */
#include "core/svg/font_advances.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace tavro::svg {

FontAdvances::FontAdvances(std::unique_ptr<FreeTypeFace> face) : face_(std::move(face)) {}
FontAdvances::~FontAdvances() = default;

std::unique_ptr<FontAdvances> FontAdvances::load(std::span<const std::uint8_t> program) {
  auto face = FreeTypeFace::open(program);
  if (!face || !FT_IS_SCALABLE((*face)->get()) || (*face)->get()->units_per_EM == 0) return nullptr;
  return std::unique_ptr<FontAdvances>(new FontAdvances(std::move(*face)));
}

std::optional<double> FontAdvances::advance(std::optional<std::uint16_t> glyph, char32_t code_point) const {
  const std::lock_guard lock(face_mutex_);
  const FT_Face face = face_->get();
  // Index 0 is the missing glyph, so a glyph that is absent, zero or out of range falls through to
  // the character map.
  unsigned index = glyph && *glyph < face->num_glyphs ? *glyph : 0;
  if (index == 0) index = face_->glyph_of(code_point);
  if (index == 0) return std::nullopt;
  const std::optional<long> units = face_->unscaled_advance(index);
  if (!units) return std::nullopt;
  // 1024 units in an em of 2048 give 50; load() has already refused an em of zero.
  return static_cast<double>(*units) * 100 / face->units_per_EM;
}

}  // namespace tavro::svg
