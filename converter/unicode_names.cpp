/*
 * Replaces characters of UTF-8 text one for one, with a quick path for ASCII and Unicode tables
 * for the rest.
 */
#include "converter/unicode_names.hpp"

#include "core/support/unicode_properties.hpp"
#include "core/support/utf.hpp"

namespace tavro::converter {

std::string replace_non_alphanumeric(std::string_view text, std::string_view keep, std::size_t max_characters) {
  std::string out;
  // Enough for any result, since a character gives its own bytes or a single "_".
  out.reserve(text.size());
  std::size_t count = 0;
  // The limit counts characters, not bytes: "Ação" cut at 2 gives "Aç", three bytes.
  for (std::size_t at = 0; at < text.size() && count < max_characters; ++count) {
    if (const char c = text[at]; static_cast<unsigned char>(c) < 0x80) {
      // The letters and digits of ASCII are its Latin letters and its digits.
      const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        (c != 0 && keep.find(c) != std::string_view::npos);
      out += kept ? c : '_';
      ++at;
      continue;
    }
    // next_code_point moves at past the character, so its bytes are those from start to at.
    const std::size_t start = at;
    const char32_t c = next_code_point(text, at);
    if (is_unicode_letter(c) || is_unicode_decimal_digit(c)) out.append(text.substr(start, at - start));
    else out += '_';
  }
  return out;
}

}  // namespace tavro::converter
