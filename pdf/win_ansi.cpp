#include "pdf/win_ansi.hpp"

#include "core/support/utf.hpp"
#include "core/support/windows_1252.hpp"

namespace tavro::pdf {

std::optional<std::uint8_t> win_ansi_code(char32_t code_point) {
  if ((code_point >= 0x20 && code_point <= 0x7E) || (code_point >= 0xA0 && code_point <= 0xFF))
    return static_cast<std::uint8_t>(code_point);
  if (code_point == 0) return std::nullopt;
  for (std::uint8_t code = 0x80; code <= 0x9F; ++code) {
    if (windows_1252_char(code) == code_point) return code;
  }
  return std::nullopt;
}

std::string win_ansi_encode(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (char32_t code_point : utf8_to_code_points(utf8)) {
    if (const auto code = win_ansi_code(code_point)) out += static_cast<char>(*code);
  }
  return out;
}

}  // namespace tavro::pdf
