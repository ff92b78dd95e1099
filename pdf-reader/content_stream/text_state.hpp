#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/model/geometry_types.hpp"
#include "pdf-reader/fonts/pdf_font.hpp"

namespace tavro::pdf_reader {

// The text state of a page. It is not part of the graphics state: q and Q leave it alone, and it runs
// on through forms.
struct TextState {
  std::optional<std::string> font_name;
  double font_size = 0;
  Matrix text_matrix;
  Matrix line_matrix;
  double char_spacing = 0;
  double word_spacing = 0;
  double horizontal_scaling = 100;  // percent
  double leading = 0;
  int render_mode = 0;
  double rise = 0;
};

// The fonts of one content stream's resources, by resource name.
using FontTable = std::unordered_map<std::string, std::shared_ptr<const PdfFont>>;

// Appends the text of one character code shown with font.
void code_to_text(const PdfFont& font, std::uint32_t code, std::string& text);

}  // namespace tavro::pdf_reader
