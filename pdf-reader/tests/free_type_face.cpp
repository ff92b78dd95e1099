/*
 * Opens a font program from memory with FreeType and reads glyph indices, outlines and advances
 * from it; a failure at either opening step leaves face_ null, and the queries then give 0 or an
 * empty list.
 */
#include "free_type_face.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace tavro::pdf_reader::testing {

FreeTypeFace::FreeTypeFace(std::vector<std::uint8_t> program) : program_(std::move(program)) {
  if (FT_Init_FreeType(&library_) != 0) return;
  FT_Face face = nullptr;
  // FreeType reads from this buffer without copying it, so program_ has to stay unchanged until
  // the destructor has closed the face.
  if (FT_New_Memory_Face(library_, program_.data(), static_cast<FT_Long>(program_.size()), 0, &face) == 0) face_ = face;
}

FreeTypeFace::~FreeTypeFace() {
  if (face_) FT_Done_Face(face_);
  if (library_) FT_Done_FreeType(library_);
}

unsigned FreeTypeFace::glyph(char32_t c) const { return face_ ? FT_Get_Char_Index(face_, c) : 0; }
unsigned FreeTypeFace::glyph_named(const std::string& name) const {
  return face_ ? FT_Get_Name_Index(face_, name.c_str()) : 0;
}

std::vector<std::array<long, 3>> FreeTypeFace::outline(unsigned glyph) const {
  std::vector<std::array<long, 3>> points;
  if (!face_ || FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return points;
  // The next FT_Load_Glyph overwrites this glyph slot, so the points are copied out instead of
  // handing out a reference.
  const FT_Outline& outline = face_->glyph->outline;
  for (int i = 0; i < outline.n_points; ++i) {
    points.push_back({outline.points[i].x, outline.points[i].y, FT_CURVE_TAG(outline.tags[i])});
  }
  return points;
}

long FreeTypeFace::advance(unsigned glyph) const {
  if (!face_ || FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return 0;
  return face_->glyph->metrics.horiAdvance;
}

int FreeTypeFace::charmap_count() const { return face_ ? face_->num_charmaps : 0; }
long FreeTypeFace::glyph_count() const { return face_ ? face_->num_glyphs : 0; }

}  // namespace tavro::pdf_reader::testing
