#include "converter/unicode_names.hpp"

#include "core/support/unicode_properties.hpp"
#include "core/support/utf.hpp"

namespace tavro::converter {

std::string replace_non_alphanumeric(std::string_view text, std::string_view keep, std::size_t max_characters) {
  std::string out;
  out.reserve(text.size());
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size() && count < max_characters; ++count) {
    const std::size_t start = at;
    const char32_t c = next_code_point(text, at);
    const bool kept = is_unicode_letter(c) || is_unicode_decimal_digit(c) ||
                      (c != 0 && c < 0x80 && keep.find(static_cast<char>(c)) != std::string_view::npos);
    if (kept) out.append(text.substr(start, at - start));
    else out += '_';
  }
  return out;
}

}  // namespace tavro::converter
