/*
 * Reads what a simple font's /Encoding says about its codes: the glyph names that replace single
 * entries, and whether a base encoding is named at all.
 */
#include "pdf-reader/fonts/encoding_differences.hpp"

#include <algorithm>
#include <cmath>

#include "pdf-reader/object_helpers.hpp"

namespace tavro::pdf_reader {

std::array<std::string, 256> encoding_differences(const PdfFile& file, const PdfObject& font_dict) {
  std::array<std::string, 256> names;
  const auto encoding = lookup_dict(file, font_dict, "/Encoding");
  const auto differences = encoding ? lookup_array(file, *encoding, "/Differences") : std::nullopt;
  if (!differences) return names;
  double code = 0;
  for (const PdfObject& item : *differences) {
    if (item.is_number()) {
      // A number sets the code for the names after it: [65 /A /B 97 /a] fills 65, 66 and 97.
      // Negative numbers count as 0.
      code = std::max(0.0, std::trunc(*item.number()));
    } else if (const auto name = item.name()) {
      if (code <= 255) names[static_cast<std::size_t>(code)] = std::string_view(*name).substr(1);
      ++code;
    }
  }
  return names;
}

bool names_base_encoding(const PdfFile& file, const PdfObject& font_dict) {
  const auto encoding = font_dict.get("/Encoding");
  if (!encoding) return false;
  const auto dict = lookup_dict(file, *encoding);
  // An /Encoding that is not a dictionary counts as naming one.
  return !dict || dict->get("/BaseEncoding");
}

}  // namespace tavro::pdf_reader
