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

}  // namespace

// Whole numbers of magnitude below 2^53 are exact and apart by at least 1, so their digits are the
// shortest text that reads back to them; -0 is left to the general path for its sign.
char* write_small_whole_number(char* at, double value) {
  constexpr double kExactWholes = 9007199254740992.0;  // 2^53
  if (!(std::abs(value) < kExactWholes)) return nullptr;
  // Compared through the integer, which costs less than rounding the double.
  const auto whole = static_cast<std::int64_t>(value);
  if (static_cast<double>(whole) != value || (whole == 0 && std::signbit(value))) return nullptr;
  return std::to_chars(at, at + kSmallWholeNumberChars, whole).ptr;
}

void append_plain_number(std::string& out, double value) {
  // Drawings are mostly whole coordinates, whose integer digits are far quicker to write.
  char digits[kSmallWholeNumberChars];
  if (char* end = write_small_whole_number(digits, value)) {
    out.append(digits, static_cast<std::size_t>(end - digits));
    return;
  }
  if (append_non_finite(out, value)) return;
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
