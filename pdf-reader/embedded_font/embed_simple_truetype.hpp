#pragma once

#include <optional>

#include "core/model/document.hpp"
#include "pdf-reader/embedded_font/font_program_cache.hpp"
#include "pdf-reader/fonts/pdf_font.hpp"
#include "pdf-reader/pdf_file.hpp"

namespace tavro::pdf_reader {

// The TrueType program of a simple font, rebuilt with a Unicode character map that sends the character
// each code shows (from the font's to_unicode or encoding) to the glyph the program's own maps give the
// code, as a font resource of the page. Nothing when the font has no TrueType program, the program does
// not load, or no code reaches a glyph.
std::optional<Resource> embed_simple_truetype(const PdfFile& file, FontProgramCache& programs,
                                              const PdfObject& font_dict, const PdfFont& font);

}  // namespace tavro::pdf_reader
