#pragma once

#include <cstdint>
#include <optional>

namespace tavro::pdf {

// The code of a character in the WinAnsiEncoding of PDF, or nothing when it has none.
std::optional<std::uint8_t> win_ansi_code(char32_t code_point);

}  // namespace tavro::pdf
