/*
 * Formats a double with std::to_chars in a stack buffer; the longest result, like
 * -2.2250738585072014e-308, has 24 characters.
 */
#include "core/support/number_text.hpp"

#include <charconv>

namespace tavro {

void append_number(std::string& out, double value) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out.append(buffer, end);
}

std::string number_text(double value) {
  std::string out;
  append_number(out, value);
  return out;
}

}  // namespace tavro
