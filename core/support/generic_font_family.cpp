#include "core/support/generic_font_family.hpp"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "core/support/lower_case.hpp"

namespace tavro {
namespace {

bool contains_any(std::string_view text, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(),
                     [&](std::string_view word) { return text.find(word) != std::string_view::npos; });
}

// The name with every "sans-serif" and "sans serif" taken out, so that what is left says serif only of
// a serif family.
std::string without_sans_serif(std::string name) {
  for (const std::string_view sans : {"sans-serif", "sans serif", "sansserif"})
    for (auto at = name.find(sans); at != std::string::npos; at = name.find(sans, at)) name.erase(at, sans.size());
  return name;
}

GenericFontFamily generic_of(const std::string& name) {
  if (contains_any(name, {"courier", "mono"})) return GenericFontFamily::Monospace;
  if (contains_any(without_sans_serif(name), {"times", "serif", "roman"})) return GenericFontFamily::Serif;
  return GenericFontFamily::SansSerif;
}

}  // namespace

FontFamilyTraits font_family_traits(std::string_view family) {
  const std::string name = unicode_lower(family);
  return {generic_of(name), contains_any(name, {"bold", "heavy", "black"}), contains_any(name, {"italic", "oblique"})};
}

}  // namespace tavro
