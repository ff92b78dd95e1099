#pragma once

#include <string>

namespace tavro {

// Shortest text that reads back as the same double, always positional (1e21 as 1000000000000000000000,
// 3 as 3, -0 as -0); not-a-number as NaN and the infinities as inf and -inf.
void append_plain_number(std::string& out, double value);
// The value with exactly `decimals` digits after the point (positional, rounded to nearest).
void append_fixed_number(std::string& out, double value, int decimals);

}  // namespace tavro
