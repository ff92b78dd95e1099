#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/model/document.hpp"
#include "pdf-reader/pdf_file.hpp"

namespace tavro::pdf_reader {

struct PdfFont;

// The font descriptor's flags; 0 when the font has none.
std::uint32_t descriptor_flags(const PdfFile& file, const PdfObject& font_dict);

// Stand-ins for the simple fonts of one file that embed no program and are not standard fonts, as PDF
// readers draw them: the system font fontconfig picks for the font's family and style, each glyph
// stretched across to the width the file gives its code, so that every glyph fills the place the text
// gives it. Each system font file is read once; no more than kMostFitted fonts of a file are tried,
// the others keep the system's font as it is. Used by one thread at a time, as the file is.
class SubstituteFonts {
 public:
  static constexpr std::size_t kMostFitted = 64;

  // The fitted stand-in as an OpenType font resource of the page with a Unicode character map, for a
  // font whose codes have widths; nothing when the font gives none, no system font matches or its
  // glyphs cannot be converted.
  std::optional<Resource> fitted(const PdfFile& file, const PdfObject& font_dict, const PdfFont& font);

 private:
  std::shared_ptr<const std::vector<std::uint8_t>> file_bytes(const std::string& path);

  std::map<std::string, std::shared_ptr<const std::vector<std::uint8_t>>> files_;
  std::size_t fitted_ = 0;
};

}  // namespace tavro::pdf_reader
