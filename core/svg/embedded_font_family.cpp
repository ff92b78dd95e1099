/*
 * Turns a resource name, which may be a path with either kind of slash, into the CSS family name
 * that both the font-face rule and the text elements use, so the two match.
 */
#include "core/svg/embedded_font_family.hpp"

#include <algorithm>

namespace tavro::svg {
namespace {

std::string_view last_component(std::string_view name) {
  const auto is_separator = [](char c) { return c == '/' || c == '\\'; };
  while (!name.empty() && is_separator(name.back())) name.remove_suffix(1);
  const auto start = name.find_last_of("/\\");
  return start == std::string_view::npos ? name : name.substr(start + 1);
}

}  // namespace

std::string embedded_font_family(std::string_view name) {
  std::string_view stem = last_component(name);
  if (stem.empty() || stem == "..") return "embedded_embedded";
  const auto dot = stem.rfind('.');
  // A leading dot is no extension: "fonts/My-Font.otf" gives "embedded_My_Font", but ".otf" keeps
  // its whole name.
  if (dot != std::string_view::npos && dot > 0) stem = stem.substr(0, dot);
  std::string family = "embedded_";
  family += stem;
  std::replace(family.begin(), family.end(), '-', '_');
  return family;
}

}  // namespace tavro::svg
