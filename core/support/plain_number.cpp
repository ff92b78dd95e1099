#include "core/support/plain_number.hpp"

#include <charconv>
#include <cmath>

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

void append_plain_number(std::string& out, double value) {
  if (append_non_finite(out, value)) return;
  char buffer[kPlainNumberChars];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr;
  out.append(buffer, end);
}

void append_fixed_number(std::string& out, double value, int decimals) {
  if (append_non_finite(out, value)) return;
  char buffer[kPlainNumberChars + 32];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  out.append(buffer, result.ptr);
}

}  // namespace tavro
