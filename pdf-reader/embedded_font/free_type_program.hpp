#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace tavro::pdf_reader {

// An embedded font program loaded by FreeType, for the lookups of its character maps and glyph names and
// the outlines of its glyphs. FreeType reads the program in place: it must outlive the face.
// The glyph's name in the program; empty when it has none.
std::string glyph_name(FT_Face face, FT_UInt glyph);

class FreeTypeProgram {
 public:
  explicit FreeTypeProgram(const std::vector<std::uint8_t>& program);
  ~FreeTypeProgram();
  FreeTypeProgram(const FreeTypeProgram&) = delete;
  FreeTypeProgram& operator=(const FreeTypeProgram&) = delete;

  bool loaded() const { return face_ != nullptr; }
  FT_Face face() const { return face_; }
  // Makes the map of the platform and encoding (or of the encoding) the current one; false when it has none.
  bool select(FT_UShort platform, FT_UShort encoding);
  bool select(FT_Encoding encoding);
  // The glyph the current map gives the code; 0 for none.
  std::uint16_t glyph(FT_ULong code) const;
  // The glyph of that name; 0 for none.
  std::uint16_t glyph_named(const std::string& name) const;

 private:
  FT_Face face_ = nullptr;
};

}  // namespace tavro::pdf_reader
