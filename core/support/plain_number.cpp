#include "core/support/plain_number.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace tavro {
namespace {

// Positional text of the largest double (309 digits) or the smallest subnormal (326 characters) fits.
constexpr std::size_t kPlainNumberChars = 400;

bool append_non_finite(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
    return true;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
    return true;
  }
  return false;
}

// Whole numbers of magnitude below 2^53 are exact and apart by at least 1, so their digits are the
// shortest text that reads back to them; -0 is left to the general path for its sign.
bool is_small_whole(double value) {
  constexpr double kExactWholes = 9007199254740992.0;  // 2^53
  return std::abs(value) < kExactWholes && value == std::trunc(value) && !(value == 0 && std::signbit(value));
}

}  // namespace

void append_plain_number(std::string& out, double value) {
  if (append_non_finite(out, value)) return;
  // Drawings are mostly whole coordinates, whose integer digits are far quicker to write.
  if (is_small_whole(value)) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, static_cast<std::int64_t>(value)).ptr);
    return;
  }
  // The shortest fixed text costs hundreds of instructions; an output repeats a fraction (a stroke
  // width) for every shape, so the last one written on this thread is kept.
  thread_local std::uint64_t last_bits = 0;  // +0
  thread_local std::string last_text = "0";
  const auto bits = std::bit_cast<std::uint64_t>(value);
  if (bits != last_bits) {
    char buffer[kPlainNumberChars];
    last_text.assign(buffer, std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr);
    last_bits = bits;
  }
  out += last_text;
}

void append_fixed_number(std::string& out, double value, int decimals) {
  if (append_non_finite(out, value)) return;
  char buffer[kPlainNumberChars + 32];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  out.append(buffer, result.ptr);
}

}  // namespace tavro
