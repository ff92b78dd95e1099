#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/document.hpp"
#include "pdf-reader/embedded_font/font_program_cache.hpp"
#include "pdf-reader/fonts/pdf_font.hpp"
#include "pdf-reader/pdf_file.hpp"

namespace tavro::pdf_reader {

// The TrueType, OpenType or bare CFF program of a Type0 font with an identity CID-to-glyph map, rebuilt
// with a Unicode character map from the font's to_unicode, as a font resource of the page. A font without
// to_unicode gets one that gives each glyph a private-use character, so its text still shows in its own
// glyphs. Nothing (and font unchanged) when the font has no such program or it cannot be rebuilt.
std::optional<Resource> embed_font_program(const PdfFile& file, FontProgramCache& programs,
                                           const PdfObject& type0_font, const PdfObject& cid_font, PdfFont& font);

// The decoded /FontFile3 of a font descriptor when its subtype is /Type1C (a bare CFF program).
std::shared_ptr<const FontProgram> type1c_program_stream(const PdfFile& file, FontProgramCache& programs,
                                                         const PdfObject& descriptor);

// The family a rebuilt program of the font is named by: its base font without subset prefix, in letters,
// digits and hyphens.
std::string font_resource_family(const PdfObject& font_dict);

// The one character a code of a simple font shows; 0 when it shows none or several.
char32_t code_character(const PdfFont& font, std::uint32_t code);

// A rebuilt font program as a font resource of the page, named by its family and a program hash.
Resource font_resource(std::string_view family, std::uint32_t program_hash, std::vector<std::uint8_t> program,
                       std::string_view extension, std::string_view mime);

}  // namespace tavro::pdf_reader
