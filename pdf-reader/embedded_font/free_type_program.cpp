/*
 * Opens a font program held in memory as a FreeType face and finds its glyphs by character code or
 * by name. Each face hangs on its thread's library, so it must be destroyed before that thread
 * ends. Check loaded() first, as the lookups use the face unchecked; glyph() reads the map
 * select() last made current.
 */
#include "pdf-reader/embedded_font/free_type_program.hpp"

namespace tavro::pdf_reader {
namespace {

// FreeType's library, made once per thread (a library serves one thread at a time, and making one
// registers every driver); null when FreeType could not start.
FT_Library thread_library() {
  struct Library {
    FT_Library handle = nullptr;
    Library() {
      if (FT_Init_FreeType(&handle) != 0) handle = nullptr;
    }
    ~Library() {
      if (handle) FT_Done_FreeType(handle);
    }
  };
  thread_local const Library library;
  return library.handle;
}

}  // namespace

std::string glyph_name(FT_Face face, FT_UInt glyph) {
  char name[128] = {};
  // A name longer than 127 characters comes back cut to fit the buffer.
  if (!FT_HAS_GLYPH_NAMES(face) || FT_Get_Glyph_Name(face, glyph, name, sizeof name) != 0) return {};
  return name;
}

FreeTypeProgram::FreeTypeProgram(const std::vector<std::uint8_t>& program) {
  const FT_Library library = thread_library();
  if (!library) return;
  if (FT_New_Memory_Face(library, program.data(), static_cast<FT_Long>(program.size()), 0, &face_) != 0) {
    face_ = nullptr;
  }
}

FreeTypeProgram::~FreeTypeProgram() {
  if (face_) FT_Done_Face(face_);
}

bool FreeTypeProgram::select(FT_UShort platform, FT_UShort encoding) {
  for (FT_Int i = 0; i < face_->num_charmaps; ++i) {
    const FT_CharMap map = face_->charmaps[i];
    // The first matching map decides, even if FreeType then refuses it.
    if (map->platform_id == platform && map->encoding_id == encoding) return FT_Set_Charmap(face_, map) == 0;
  }
  return false;
}

bool FreeTypeProgram::select(FT_Encoding encoding) { return FT_Select_Charmap(face_, encoding) == 0; }

std::uint16_t FreeTypeProgram::glyph(FT_ULong code) const {
  const FT_UInt glyph = FT_Get_Char_Index(face_, code);
  // A plain cast would wrap: glyph 0x10005 would become 5, a different glyph, so it counts as
  // none.
  return glyph <= 0xFFFF ? static_cast<std::uint16_t>(glyph) : 0;
}

std::uint16_t FreeTypeProgram::glyph_named(const std::string& name) const {
  if (!FT_HAS_GLYPH_NAMES(face_)) return 0;
  const FT_UInt glyph = FT_Get_Name_Index(face_, name.c_str());
  return glyph <= 0xFFFF ? static_cast<std::uint16_t>(glyph) : 0;
}

}  // namespace tavro::pdf_reader
