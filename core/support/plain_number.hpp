#pragma once

#include <cstddef>
#include <string>

namespace tavro {

// Shortest text that reads back as the same double, always positional (1e21 as 1000000000000000000000,
// 3 as 3, -0 as -0); not-a-number as NaN and the infinities as inf and -inf.
void append_plain_number(std::string& out, double value);
// Room write_plain_number may use: the positional text of the largest double (309 digits) or of the
// smallest subnormal (326 characters) fits.
constexpr std::size_t kPlainNumberChars = 400;
// The same text written at `at`, which has that room (all of which it may write to); answers its end.
char* write_plain_number(char* at, double value);
// Room write_small_whole_number may use.
constexpr std::size_t kSmallWholeNumberChars = 24;
// The same text written at `at` for a whole number of magnitude below 2^53 (not -0), answering its end;
// nullptr for any other value.
char* write_small_whole_number(char* at, double value);
// The value with exactly `decimals` digits after the point (positional, rounded to nearest).
void append_fixed_number(std::string& out, double value, int decimals);

}  // namespace tavro
