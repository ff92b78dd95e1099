#pragma once

#include <array>
#include <string>

#include "pdf-reader/pdf_file.hpp"

namespace tavro::pdf_reader {

// The glyph name the /Differences of a simple font's encoding gives each code, without its slash; empty
// where they name none.
std::array<std::string, 256> encoding_differences(const PdfFile& file, const PdfObject& font_dict);

// Whether the font's /Encoding names a base encoding (by name or as /BaseEncoding), which then stands
// in place of the font program's own.
bool names_base_encoding(const PdfFile& file, const PdfObject& font_dict);

}  // namespace tavro::pdf_reader
