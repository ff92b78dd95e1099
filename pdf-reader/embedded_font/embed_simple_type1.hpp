#pragma once

#include <optional>

#include "core/model/document.hpp"
#include "pdf-reader/fonts/pdf_font.hpp"
#include "pdf-reader/pdf_file.hpp"

namespace tavro::pdf_reader {

// The program of a simple Type 1 font, a Type 1 program (/FontFile, converted to CFF) or a bare CFF one
// (/FontFile3 of subtype /Type1C), as an OpenType font resource of the page with a Unicode character map
// that sends the character each code shows to the glyph the code names: by the encoding's Differences,
// else by the base encoding the font names, else by the program's own encoding. Nothing when the font has
// no such program, the program does not load or convert, or no code reaches a glyph.
std::optional<Resource> embed_simple_type1(const PdfFile& file, const PdfObject& font_dict, const PdfFont& font);

}  // namespace tavro::pdf_reader
