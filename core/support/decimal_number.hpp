#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tavro {

// The whole text as a decimal number: optional sign, digits with optional fraction and exponent,
// or inf / infinity / nan in any case. No spaces, no hexadecimal. Correctly rounded.
std::optional<double> parse_decimal_number(std::string_view text);

// Digits with at most one point among them, as drawings write coordinates, read from the start of text
// up to the first other character: how many characters they take and their value, exact as
// parse_decimal_number gives it. Nothing without a digit or past fifteen digits. Inline: path data
// reads millions of them.
struct PlainDecimal {
  std::size_t length = 0;
  double value = 0;
};
inline std::optional<PlainDecimal> read_plain_decimal(std::string_view text) {
  // Up to fifteen digits, the digits as an integer and the power of ten are exact doubles, so their one
  // division is the correctly rounded value.
  constexpr std::size_t kMostExactDigits = 15;
  static constexpr double kPowersOfTen[kMostExactDigits + 1] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                                 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* p = begin;
  std::uint64_t digits = 0;  // wraps past nineteen digits, which are refused below
  const auto read_digits = [&] {
    const char* const first = p;
    for (; p != end && static_cast<unsigned char>(*p - '0') < 10; ++p) {
      digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
    }
    return static_cast<std::size_t>(p - first);
  };
  const std::size_t whole = read_digits();
  std::size_t fraction = 0;
  if (p != end && *p == '.') {
    ++p;
    fraction = read_digits();
  }
  if (whole + fraction == 0 || whole + fraction > kMostExactDigits) return std::nullopt;
  return PlainDecimal{static_cast<std::size_t>(p - begin), static_cast<double>(digits) / kPowersOfTen[fraction]};
}

}  // namespace tavro
