/*
 * Asks fontconfig which font file suits a CSS family list or a named family, and loads font files
 * into memory. The library is opened at the first lookup, and when it cannot be used each lookup
 * finds nothing. A lookup puts the names and style into a pattern, lets fontconfig complete it,
 * and takes the file path and face index from the match.
 */
#include "core/support/system_font_file.hpp"

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "core/support/generic_font_family.hpp"
#include "core/support/library_symbol.hpp"
#include "core/support/white_space.hpp"

namespace tavro {
namespace {

// fontconfig's ABI name, the same since its 2.0.
constexpr const char* kFontconfigLibrary = "libfontconfig.so.1";

// decltype takes each signature from fontconfig's header without referring to the function itself,
// so this table needs no linking against the library.
struct FontconfigCalls {
  decltype(&FcInit) init;
  decltype(&FcPatternCreate) pattern_create;
  decltype(&FcPatternDestroy) pattern_destroy;
  decltype(&FcPatternAddString) add_string;
  decltype(&FcPatternAddInteger) add_integer;
  decltype(&FcPatternGetString) get_string;
  decltype(&FcPatternGetInteger) get_integer;
  decltype(&FcConfigSubstitute) config_substitute;
  decltype(&FcDefaultSubstitute) default_substitute;
  decltype(&FcFontMatch) font_match;
};

// Opened once and never closed, initialised; null when the library or one of its calls is missing.
const FontconfigCalls* fontconfig() {
  // The static's initialiser runs once, even when threads arrive together, and a null outcome is
  // kept too, so a failed opening is not tried again.
  static const FontconfigCalls* const calls = []() -> const FontconfigCalls* {
    static FontconfigCalls table;
    void* library = dlopen(kFontconfigLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    const bool bound = bind_symbol(library, "FcInit", table.init) &&
                       bind_symbol(library, "FcPatternCreate", table.pattern_create) &&
                       bind_symbol(library, "FcPatternDestroy", table.pattern_destroy) &&
                       bind_symbol(library, "FcPatternAddString", table.add_string) &&
                       bind_symbol(library, "FcPatternAddInteger", table.add_integer) &&
                       bind_symbol(library, "FcPatternGetString", table.get_string) &&
                       bind_symbol(library, "FcPatternGetInteger", table.get_integer) &&
                       bind_symbol(library, "FcConfigSubstitute", table.config_substitute) &&
                       bind_symbol(library, "FcDefaultSubstitute", table.default_substitute) &&
                       bind_symbol(library, "FcFontMatch", table.font_match);
    // FcInit is called only when every pointer is bound.
    return bound && table.init() ? &table : nullptr;
  }();
  return calls;
}

// The names of a CSS family list, each without its quotes.
std::vector<std::string> family_names(std::string_view list) {
  std::vector<std::string> names;
  while (!list.empty()) {
    const auto comma = list.find(',');
    std::string_view name = trim_white_space(list.substr(0, comma));
    // The size check keeps a lone quote from counting as both ends; "'Open Sans', Arial" gives
    // Open Sans and Arial.
    if (name.size() >= 2 && (name.front() == '\'' || name.front() == '"') && name.back() == name.front())
      name = trim_white_space(name.substr(1, name.size() - 2));
    // Empty entries are dropped, so "a,,b" gives a and b.
    if (!name.empty()) names.emplace_back(name);
    list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
  }
  return names;
}

}  // namespace

std::optional<SystemFontFile> match_system_font(std::string_view family_list, bool bold, bool italic) {
  const FontconfigCalls* fc = fontconfig();
  if (fc == nullptr) return std::nullopt;
  FcPattern* pattern = fc->pattern_create();
  // Names are appended in list order, which fontconfig takes as the order of preference.
  for (const std::string& name : family_names(family_list))
    fc->add_string(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  fc->add_integer(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  fc->add_integer(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  fc->add_integer(pattern, FC_WIDTH, FC_WIDTH_NORMAL);
  // FcFontMatch expects a pattern that has been through both substitutions; the null stands for
  // the current configuration.
  fc->config_substitute(nullptr, pattern, FcMatchPattern);
  fc->default_substitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = fc->font_match(nullptr, pattern, &result);
  // The match is a pattern of its own, so the request can go before the match is read.
  fc->pattern_destroy(pattern);
  if (!match) return std::nullopt;
  FcChar8* file = nullptr;
  int index = 0;
  std::optional<SystemFontFile> found;
  // The string belongs to the match, so it is used before the match is destroyed.
  if (fc->get_string(match, FC_FILE, 0, &file) == FcResultMatch) {
    // A match without an index falls back to face 0, the first in the file.
    if (fc->get_integer(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    found = SystemFontFile{reinterpret_cast<const char*>(file), index};
  }
  fc->pattern_destroy(match);
  return found;
}

std::optional<SystemFontFile> system_font_file(std::string_view family) {
  const FontFamilyStyle& style = font_family_style(family);
  return match_system_font(style.css.str(), style.traits.bold, style.traits.italic);
}

// Opening at the end makes tellg() give the size, and a failed position of -1 is raised to 0. A
// read that falls short clears the bytes, so the caller gets the whole measured length or nothing;
// an unreadable file and an empty one look the same.
std::vector<std::uint8_t> read_font_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::vector<std::uint8_t> bytes(in ? static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)) : 0);
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) bytes.clear();
  return bytes;
}

}  // namespace tavro
