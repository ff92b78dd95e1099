#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/model/document.hpp"
#include "pdf-reader/embedded_font/font_program_cache.hpp"
#include "pdf-reader/fonts/pdf_font.hpp"
#include "pdf-reader/pdf_file.hpp"

namespace tavro::pdf_reader {

// The embedded program of a simple Type 1 font and what FreeType must find it to be.
struct Type1Program {
  std::shared_ptr<const FontProgram> decoded;
  std::string_view format;  // "Type 1" or "CFF"
};

// The decoded program of a simple Type 1 font: a Type 1 program (/FontFile), else a bare CFF one
// (/FontFile3 of subtype /Type1C). Nothing when the font has neither.
std::optional<Type1Program> simple_type1_program(const PdfFile& file, FontProgramCache& programs,
                                                 const PdfObject& font_dict);

// That program of the font (a Type 1 one converted to CFF) as an OpenType font resource of the page with
// a Unicode character map that sends the character each code shows to the glyph the code names: by the
// encoding's Differences, else by the base encoding the font names, else by the program's own encoding.
// Nothing when the program does not load or convert, or no code reaches a glyph.
std::optional<Resource> embed_simple_type1(const PdfFile& file, const PdfObject& font_dict, const PdfFont& font,
                                           const Type1Program& program);

}  // namespace tavro::pdf_reader
