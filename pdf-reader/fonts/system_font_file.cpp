/*
 * Asks fontconfig which installed face best fits a CSS family list, a weight and a slant. The
 * families go into a pattern in list order, so earlier names are preferred, and the
 * configuration's substitutions and defaults are applied before the match, as FcFontMatch expects.
 * The pattern and the match are both owned here and destroyed before returning.
 */
#include "pdf-reader/fonts/system_font_file.hpp"

#include <fontconfig/fontconfig.h>

#include <vector>

#include "core/support/white_space.hpp"

namespace tavro::pdf_reader {
namespace {

// The names of a CSS family list, each without its quotes.
std::vector<std::string> family_names(std::string_view list) {
  std::vector<std::string> names;
  while (!list.empty()) {
    const auto comma = list.find(',');
    std::string_view name = trim_white_space(list.substr(0, comma));
    // The size check keeps a lone quote from serving as both the opening and the closing one.
    if (name.size() >= 2 && (name.front() == '\'' || name.front() == '"') && name.back() == name.front())
      name = trim_white_space(name.substr(1, name.size() - 2));
    // Empty names are dropped, so "Arial,,serif" gives two families.
    if (!name.empty()) names.emplace_back(name);
    list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
  }
  return names;
}

}  // namespace

std::optional<SystemFontFile> match_system_font(std::string_view family_list, bool bold, bool italic) {
  if (!FcInit()) return std::nullopt;
  FcPattern* pattern = FcPatternCreate();
  for (const std::string& name : family_names(family_list))
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddInteger(pattern, FC_WIDTH, FC_WIDTH_NORMAL);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return std::nullopt;
  FcChar8* file = nullptr;
  std::optional<SystemFontFile> found;
  // The string belongs to match, so its path is copied into found before match is destroyed.
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    int face = 0;
    if (FcPatternGetInteger(match, FC_INDEX, 0, &face) != FcResultMatch) face = 0;
    found = SystemFontFile{reinterpret_cast<const char*>(file), face};
  }
  FcPatternDestroy(match);
  return found;
}

}  // namespace tavro::pdf_reader
