#include "converter/unicode_names.hpp"

#include <glib.h>

namespace tavro::converter {

std::string replace_non_alphanumeric(std::string_view text, std::string_view keep, std::size_t max_characters) {
  std::string out;
  out.reserve(text.size());
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size() && count < max_characters; ++count) {
    const gunichar c = g_utf8_get_char_validated(text.data() + at, static_cast<gssize>(text.size() - at));
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      out += '_';
      ++at;
      continue;
    }
    const std::size_t length = static_cast<std::size_t>(g_unichar_to_utf8(c, nullptr));
    const bool kept = g_unichar_isalpha(c) || g_unichar_isdigit(c) ||
                      (c < 0x80 && keep.find(static_cast<char>(c)) != std::string_view::npos);
    if (kept) out.append(text.substr(at, length));
    else out += '_';
    at += length;
  }
  return out;
}

}  // namespace tavro::converter
