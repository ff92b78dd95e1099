/*
 * Tries the cheapest reading first: after the sign, plain digits go to read_plain_decimal, then
 * the words for infinity and NaN are matched, and only the rest reaches std::from_chars. The form
 * is checked before that call because from_chars also takes texts refused here, such as one with a
 * second minus sign. The sign is applied last on each path, so "-0" keeps its negative zero.
 */
#include "core/support/decimal_number.hpp"

#include <charconv>
#include <cstddef>
#include <limits>

#include "core/support/lower_case.hpp"

namespace tavro {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Checks the digits-fraction-exponent form; sets decimal_exponent to the power of ten of the
// first significant digit (for telling overflow from underflow), or leaves zero set.
bool matches_decimal_form(std::string_view text, bool& zero, long long& decimal_exponent) {
  std::size_t i = 0;
  std::size_t integer_digits = 0, fraction_digits = 0;
  long long first_significant = 0;
  zero = true;
  for (; i < text.size() && is_digit(text[i]); ++i, ++integer_digits) {
    if (zero && text[i] != '0') {
      zero = false;
      first_significant = 0;
    } else if (!zero) {
      // Counts the digits after the first significant one, so "250" gives 2.
      ++first_significant;
    }
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    for (; i < text.size() && is_digit(text[i]); ++i, ++fraction_digits) {
      if (zero && text[i] != '0') {
        zero = false;
        // "0.05" gives -2: one zero was passed, and the 5 stands in the second place.
        first_significant = -static_cast<long long>(fraction_digits) - 1;
      }
    }
  }
  if (integer_digits + fraction_digits == 0) return false;
  long long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::size_t exponent_digits = 0;
    for (; i < text.size() && is_digit(text[i]); ++i, ++exponent_digits) {
      // Further digits are read but no longer added, so a very long exponent cannot overflow and
      // still counts as well formed.
      if (exponent < 100'000'000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (exponent_digits == 0) return false;
    if (negative) exponent = -exponent;
  }
  decimal_exponent = first_significant + exponent;
  return i == text.size();
}

}  // namespace

std::optional<double> parse_decimal_number(std::string_view text) {
  bool negative = false;
  std::string_view body = text;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (const auto plain = read_plain_decimal(body); plain && plain->length == body.size()) {
    return negative ? -plain->value : plain->value;
  }
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  if (equals_ignoring_ascii_case(body, "inf") || equals_ignoring_ascii_case(body, "infinity")) {
    return negative ? -kInfinity : kInfinity;
  }
  if (equals_ignoring_ascii_case(body, "nan")) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return negative ? -nan : nan;
  }
  bool zero = true;
  long long decimal_exponent = 0;
  if (!matches_decimal_form(body, zero, decimal_exponent)) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
  // from_chars leaves value alone when out of range and does not say which way, so the exponent
  // decides: "1e400" becomes infinity, "1e-400" zero.
  if (error == std::errc::result_out_of_range) {
    value = (!zero && decimal_exponent > 0) ? kInfinity : 0.0;
  } else if (error != std::errc() || end != body.data() + body.size()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

}  // namespace tavro
