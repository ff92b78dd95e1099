#include "core/svg/font_advances.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

namespace tavro::svg {

FontAdvances::FontAdvances(std::unique_ptr<FreeTypeFace> face) : face_(std::move(face)) {}
FontAdvances::~FontAdvances() = default;

std::unique_ptr<FontAdvances> FontAdvances::load(std::span<const std::uint8_t> program) {
  auto face = FreeTypeFace::open(program);
  if (!face || !FT_IS_SCALABLE((*face)->get()) || (*face)->get()->units_per_EM == 0) return nullptr;
  return std::unique_ptr<FontAdvances>(new FontAdvances(std::move(*face)));
}

std::optional<double> FontAdvances::advance(std::optional<std::uint16_t> glyph, char32_t code_point) const {
  const FT_Face face = face_->get();
  FT_UInt index = glyph && *glyph < face->num_glyphs ? *glyph : 0;
  if (index == 0) index = FT_Get_Char_Index(face, code_point);
  if (index == 0) return std::nullopt;
  FT_Fixed units = 0;
  if (FT_Get_Advance(face, index, FT_LOAD_NO_SCALE, &units) != 0) return std::nullopt;
  return static_cast<double>(units) * 100 / face->units_per_EM;
}

}  // namespace tavro::svg
