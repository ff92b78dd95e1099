#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavro::pdf {

// The code of a character in the WinAnsiEncoding of PDF, or nothing when it has none.
std::optional<std::uint8_t> win_ansi_code(char32_t code_point);
// The UTF-8 text in WinAnsiEncoding, one byte a character; characters without a code are left out.
std::string win_ansi_encode(std::string_view utf8);

}  // namespace tavro::pdf
