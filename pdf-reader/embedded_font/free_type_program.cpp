#include "pdf-reader/embedded_font/free_type_program.hpp"

namespace tavro::pdf_reader {

std::string glyph_name(FT_Face face, FT_UInt glyph) {
  char name[128] = {};
  if (!FT_HAS_GLYPH_NAMES(face) || FT_Get_Glyph_Name(face, glyph, name, sizeof name) != 0) return {};
  return name;
}

FreeTypeProgram::FreeTypeProgram(const std::vector<std::uint8_t>& program) {
  if (FT_Init_FreeType(&library_) != 0) return;
  if (FT_New_Memory_Face(library_, program.data(), static_cast<FT_Long>(program.size()), 0, &face_) != 0) {
    face_ = nullptr;
  }
}

FreeTypeProgram::~FreeTypeProgram() {
  if (face_) FT_Done_Face(face_);
  if (library_) FT_Done_FreeType(library_);
}

bool FreeTypeProgram::select(FT_UShort platform, FT_UShort encoding) {
  for (FT_Int i = 0; i < face_->num_charmaps; ++i) {
    const FT_CharMap map = face_->charmaps[i];
    if (map->platform_id == platform && map->encoding_id == encoding) return FT_Set_Charmap(face_, map) == 0;
  }
  return false;
}

bool FreeTypeProgram::select(FT_Encoding encoding) { return FT_Select_Charmap(face_, encoding) == 0; }

std::uint16_t FreeTypeProgram::glyph(FT_ULong code) const {
  const FT_UInt glyph = FT_Get_Char_Index(face_, code);
  return glyph <= 0xFFFF ? static_cast<std::uint16_t>(glyph) : 0;
}

std::uint16_t FreeTypeProgram::glyph_named(const std::string& name) const {
  if (!FT_HAS_GLYPH_NAMES(face_)) return 0;
  const FT_UInt glyph = FT_Get_Name_Index(face_, name.c_str());
  return glyph <= 0xFFFF ? static_cast<std::uint16_t>(glyph) : 0;
}

}  // namespace tavro::pdf_reader
