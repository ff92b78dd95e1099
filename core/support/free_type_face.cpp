#include "core/support/free_type_face.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace tavro {

Result<std::unique_ptr<FreeTypeFace>, std::string> FreeTypeFace::open(std::span<const std::uint8_t> program) {
  std::unique_ptr<FreeTypeFace> face(new FreeTypeFace());
  if (FT_Init_FreeType(&face->library_) != 0) return fail(std::string("FreeType indisponível"));
  if (program.empty() ||
      FT_New_Memory_Face(face->library_, program.data(), static_cast<FT_Long>(program.size()), 0, &face->face_) != 0) {
    face->face_ = nullptr;
    return fail(std::string("programa de fonte ilegível"));
  }
  return face;
}

FreeTypeFace::~FreeTypeFace() {
  if (face_) FT_Done_Face(face_);
  if (library_) FT_Done_FreeType(library_);
}

}  // namespace tavro
