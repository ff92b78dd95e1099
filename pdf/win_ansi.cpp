/*
 * Turns a code point into its WinAnsiEncoding byte, directly where the two are equal, else by
 * searching 0x80 to 0x9F.
 */
#include "pdf/win_ansi.hpp"

#include "core/support/windows_1252.hpp"

namespace tavro::pdf {

std::optional<std::uint8_t> win_ansi_code(char32_t code_point) {
  if ((code_point >= 0x20 && code_point <= 0x7E) || (code_point >= 0xA0 && code_point <= 0xFF))
    return static_cast<std::uint8_t>(code_point);
  // Keeps U+0000 from matching a code for which windows_1252_char might answer zero.
  if (code_point == 0) return std::nullopt;
  for (std::uint8_t code = 0x80; code <= 0x9F; ++code) {
    if (windows_1252_char(code) == code_point) return code;
  }
  return std::nullopt;
}

}  // namespace tavro::pdf
