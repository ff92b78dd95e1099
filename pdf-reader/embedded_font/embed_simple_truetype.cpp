#include "pdf-reader/embedded_font/embed_simple_truetype.hpp"

#include "core/support/fnv1a.hpp"
#include "pdf-reader/embedded_font/embed_font_program.hpp"
#include "pdf-reader/embedded_font/free_type_program.hpp"
#include "pdf-reader/embedded_font/sfnt_cmap.hpp"
#include "pdf-reader/object_helpers.hpp"

namespace tavro::pdf_reader {
namespace {

// How a simple TrueType font's codes reach its glyphs: through a symbol map (codes, or codes in the
// U+F000 page), else through a Unicode map by the character the code shows, else a Macintosh map by code.
enum class CodeRoute { Symbol, Unicode, Macintosh };

std::optional<CodeRoute> select_route(FreeTypeProgram& face) {
  if (face.select(3, 0)) return CodeRoute::Symbol;
  if (face.select(3, 1)) return CodeRoute::Unicode;
  if (face.select(1, 0)) return CodeRoute::Macintosh;
  return std::nullopt;
}

std::uint16_t glyph_of_code(const FreeTypeProgram& face, CodeRoute route, std::uint32_t code, char32_t character) {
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

std::optional<Resource> embed_simple_truetype(const PdfFile& file, FontProgramCache& programs,
                                              const PdfObject& font_dict, const PdfFont& font) {
  const auto descriptor = lookup_dict(file, font_dict, "/FontDescriptor");
  if (!descriptor) return std::nullopt;
  const auto program = programs.decoded(file, *descriptor, "/FontFile2");
  if (!program || program->bytes().empty()) return std::nullopt;
  FreeTypeProgram face(program->bytes());
  if (!face.loaded()) return std::nullopt;
  const auto route = select_route(face);
  if (!route) return std::nullopt;
  std::vector<CodePair> pairs;
  for (std::uint32_t code = 0; code < 256; ++code) {
    const char32_t character = code_character(font, code);
    if (character == 0) continue;
    if (const std::uint16_t glyph = glyph_of_code(face, *route, code, character)) pairs.push_back({character, glyph});
  }
  const std::string name = font_resource_family(font_dict);
  auto rebuilt = add_unicode_cmap(program->bytes(), std::move(pairs), name);
  if (!rebuilt) return std::nullopt;
  // Named by the rebuilt program: a Type0 font may share the same program with another character map.
  const std::uint32_t hash = fnv1a_32(*rebuilt);
  return font_resource(name, hash, std::move(*rebuilt), "ttf", "font/ttf");
}

}  // namespace tavro::pdf_reader
