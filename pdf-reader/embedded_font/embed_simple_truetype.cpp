#include "pdf-reader/embedded_font/embed_simple_truetype.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include "core/support/fnv1a.hpp"
#include "core/support/utf.hpp"
#include "pdf-reader/content_stream/text_state.hpp"
#include "pdf-reader/embedded_font/embed_font_program.hpp"
#include "pdf-reader/embedded_font/sfnt_cmap.hpp"
#include "pdf-reader/object_helpers.hpp"

namespace tavro::pdf_reader {
namespace {

// A program loaded by FreeType for the lookups of its character maps.
class Face {
 public:
  explicit Face(const std::vector<std::uint8_t>& program) {
    if (FT_Init_FreeType(&library_) != 0) return;
    if (FT_New_Memory_Face(library_, program.data(), static_cast<FT_Long>(program.size()), 0, &face_) != 0) {
      face_ = nullptr;
    }
  }
  ~Face() {
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
  }
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;

  bool loaded() const { return face_ != nullptr; }
  bool select(FT_UShort platform, FT_UShort encoding) {
    for (FT_Int i = 0; i < face_->num_charmaps; ++i) {
      const FT_CharMap map = face_->charmaps[i];
      if (map->platform_id == platform && map->encoding_id == encoding) return FT_Set_Charmap(face_, map) == 0;
    }
    return false;
  }
  std::uint16_t glyph(FT_ULong code) const {
    const FT_UInt glyph = FT_Get_Char_Index(face_, code);
    return glyph <= 0xFFFF ? static_cast<std::uint16_t>(glyph) : 0;
  }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

// How a simple TrueType font's codes reach its glyphs: through a symbol map (codes, or codes in the
// U+F000 page), else through a Unicode map by the character the code shows, else a Macintosh map by code.
enum class CodeRoute { Symbol, Unicode, Macintosh };

std::optional<CodeRoute> select_route(Face& face) {
  if (face.select(3, 0)) return CodeRoute::Symbol;
  if (face.select(3, 1)) return CodeRoute::Unicode;
  if (face.select(1, 0)) return CodeRoute::Macintosh;
  return std::nullopt;
}

std::uint16_t glyph_of_code(const Face& face, CodeRoute route, std::uint32_t code, char32_t character) {
  switch (route) {
    case CodeRoute::Symbol:
      if (const std::uint16_t glyph = face.glyph(0xF000 + code)) return glyph;
      return face.glyph(code);
    case CodeRoute::Unicode: return face.glyph(character);
    case CodeRoute::Macintosh: return face.glyph(code);
  }
  return 0;
}

}  // namespace

std::optional<Resource> embed_simple_truetype(const PdfFile& file, const PdfObject& font_dict, const PdfFont& font) {
  const auto descriptor = lookup_dict(file, font_dict, "/FontDescriptor");
  if (!descriptor) return std::nullopt;
  const auto program = font_program_stream(file, *descriptor, "/FontFile2");
  if (!program || program->empty()) return std::nullopt;
  Face face(*program);
  if (!face.loaded()) return std::nullopt;
  const auto route = select_route(face);
  if (!route) return std::nullopt;
  std::vector<CodePair> pairs;
  for (std::uint32_t code = 0; code < 256; ++code) {
    std::string text;
    code_to_text(font, code, text);
    std::size_t end = 0;
    const char32_t character = text.empty() ? 0 : next_code_point(text, end);
    if (character == 0 || end != text.size()) continue;
    if (const std::uint16_t glyph = glyph_of_code(face, *route, code, character)) pairs.push_back({character, glyph});
  }
  const std::string name = font_resource_family(font_dict);
  auto rebuilt = add_unicode_cmap(*program, std::move(pairs), name);
  if (!rebuilt) return std::nullopt;
  // Named by the rebuilt program: a Type0 font may share the same program with another character map.
  const std::uint32_t hash = fnv1a_32(*rebuilt);
  return font_resource(name, hash, std::move(*rebuilt), "ttf", "font/ttf");
}

}  // namespace tavro::pdf_reader
