#include "pdf/win_ansi.hpp"

#include <array>

#include "core/support/utf.hpp"

namespace tavro::pdf {
namespace {

// The characters of codes 0x80 to 0x9F; zero where the encoding defines none.
constexpr std::array<char32_t, 32> kHighCodes = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

std::optional<std::uint8_t> win_ansi_code(char32_t code_point) {
  if ((code_point >= 0x20 && code_point <= 0x7E) || (code_point >= 0xA0 && code_point <= 0xFF))
    return static_cast<std::uint8_t>(code_point);
  if (code_point == 0) return std::nullopt;
  for (std::size_t i = 0; i < kHighCodes.size(); ++i) {
    if (kHighCodes[i] == code_point) return static_cast<std::uint8_t>(0x80 + i);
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
