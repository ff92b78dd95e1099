#include "core/support/generic_font_family.hpp"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <utility>
#include <string>

#include "core/support/lower_case.hpp"
#include "core/support/white_space.hpp"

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

std::string_view keyword_of(GenericFontFamily generic) {
  switch (generic) {
    case GenericFontFamily::Serif:
      return "serif";
    case GenericFontFamily::Monospace:
      return "monospace";
    case GenericFontFamily::SansSerif:
      break;
  }
  return "sans-serif";
}

bool is_generic(std::string_view name) {
  const std::string lower = unicode_lower(name);
  return lower == "sans-serif" || lower == "serif" || lower == "monospace";
}

}  // namespace

FontFamilyTraits font_family_traits(std::string_view family) {
  const std::string name = unicode_lower(family);
  return {generic_of(name), contains_any(name, {"bold", "heavy", "black"}), contains_any(name, {"italic", "oblique"})};
}

std::string_view generic_fallback(std::string_view family) {
  // Texts one after another mostly share their family: each thread keeps the last one's answer.
  thread_local std::optional<std::pair<std::string, std::string_view>> last;
  if (last && last->first == family) return last->second;
  const auto comma = family.rfind(',');
  const std::string_view final_name = trim_white_space(comma == std::string_view::npos ? family : family.substr(comma + 1));
  const std::string_view fallback =
      is_generic(final_name) ? std::string_view() : keyword_of(font_family_traits(family).generic);
  last.emplace(std::string(family), fallback);
  return fallback;
}

std::string css_font_family(std::string_view family) {
  const std::string_view fallback = generic_fallback(family);
  if (trim_white_space(family).empty()) return std::string(fallback);
  std::string css;
  css.reserve(family.size() + 2 + fallback.size());
  css += family;
  if (!fallback.empty()) css.append(", ").append(fallback);
  return css;
}

}  // namespace tavro
