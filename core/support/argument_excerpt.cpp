/*
 * Compares the prefix's size with the argument's to learn whether anything was cut; only then is
 * the ellipsis added, beyond the limit.
 */
#include "core/support/argument_excerpt.hpp"

#include "core/support/utf.hpp"

namespace tavro {

std::string argument_excerpt(std::string_view argument) {
  const std::string_view shown = utf8_prefix(argument, kArgumentExcerptCharacters);
  if (shown.size() == argument.size()) return std::string(argument);
  return std::string(shown) + "\u2026";
}

}  // namespace tavro
