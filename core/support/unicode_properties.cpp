/*
 * Answers letter, digit and lower-case queries by binary search over the included tables. The
 * searches need the tables in ascending order, and the range search also needs ranges that do not
 * overlap.
 */
#include "core/support/unicode_properties.hpp"

#include <algorithm>
#include <iterator>

namespace tavro {
namespace {

struct CodeRange {
  char32_t first, last;
};
struct CaseMapping {
  char32_t from, to;
};

#include "core/support/unicode_tables.inc"

template <std::size_t N>
bool in_ranges(const CodeRange (&ranges)[N], char32_t c) {
  // upper_bound finds the first range starting after c, so only the range before it can hold c.
  // When there is none before, the test stops ahead of std::prev.
  const auto* after = std::upper_bound(std::begin(ranges), std::end(ranges), c,
                                       [](char32_t value, const CodeRange& range) { return value < range.first; });
  return after != std::begin(ranges) && c <= std::prev(after)->last;
}

}  // namespace

bool is_unicode_letter(char32_t c) { return in_ranges(kLetters, c); }

bool is_unicode_decimal_digit(char32_t c) { return in_ranges(kDecimalDigits, c); }

char32_t unicode_simple_lower(char32_t c) {
  const auto* found = std::lower_bound(std::begin(kLowerCase), std::end(kLowerCase), c,
                                       [](const CaseMapping& mapping, char32_t value) { return mapping.from < value; });
  return found != std::end(kLowerCase) && found->from == c ? found->to : c;
}

}  // namespace tavro
