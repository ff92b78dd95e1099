#pragma once

#include <optional>
#include <string_view>

namespace tavro {

// The whole text as a decimal number: optional sign, digits with optional fraction and exponent,
// or inf / infinity / nan in any case. No spaces, no hexadecimal. Correctly rounded.
std::optional<double> parse_decimal_number(std::string_view text);

}  // namespace tavro
