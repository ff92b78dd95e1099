#include "pdf/system_font_advances.hpp"

#include <fontconfig/fontconfig.h>

#include <fstream>
#include <iterator>

#include "core/support/generic_font_family.hpp"
#include "core/support/utf.hpp"
#include "core/svg/font_advances.hpp"

namespace tavro::pdf {
namespace {

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The names of a CSS family list, each without its quotes.
std::vector<std::string> family_names(std::string_view list) {
  std::vector<std::string> names;
  while (!list.empty()) {
    const auto comma = list.find(',');
    std::string_view name = trimmed(list.substr(0, comma));
    if (name.size() >= 2 && (name.front() == '\'' || name.front() == '"') && name.back() == name.front())
      name = trimmed(name.substr(1, name.size() - 2));
    if (!name.empty()) names.emplace_back(name);
    list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
  }
  return names;
}

// The file and face of the font fontconfig picks for the family list as the page SVG gives it; nothing
// when it picks none.
std::optional<std::pair<std::string, int>> matched_file(std::string_view family) {
  if (!FcInit()) return std::nullopt;
  FcPattern* pattern = FcPatternCreate();
  for (const std::string& name : family_names(css_font_family(family)))
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcPatternAddInteger(pattern, FC_WIDTH, FC_WIDTH_NORMAL);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return std::nullopt;
  FcChar8* file = nullptr;
  int index = 0;
  std::optional<std::pair<std::string, int>> found;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    found.emplace(reinterpret_cast<const char*>(file), index);
  }
  FcPatternDestroy(match);
  return found;
}

std::vector<std::uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

struct SystemFontAdvances::Font {
  std::vector<std::uint8_t> program;
  std::unique_ptr<svg::FontAdvances> advances;
};

SystemFontAdvances::SystemFontAdvances() = default;
SystemFontAdvances::~SystemFontAdvances() = default;

const svg::FontAdvances* SystemFontAdvances::font_for(std::string_view family) {
  if (const auto found = by_family_.find(family); found != by_family_.end()) return found->second;
  const svg::FontAdvances* advances = nullptr;
  // The first face of a file is the only one read: a collection's other faces keep the standard widths.
  if (const auto file = matched_file(family); file && file->second == 0) {
    auto [entry, added] = by_file_.try_emplace(file->first);
    if (added) {
      entry->second = std::make_unique<Font>();
      entry->second->program = file_bytes(file->first);
      entry->second->advances = svg::FontAdvances::load(entry->second->program);
    }
    advances = entry->second->advances.get();
  }
  by_family_.emplace(std::string(family), advances);
  return advances;
}

std::vector<std::optional<double>> SystemFontAdvances::advances(std::string_view family, std::string_view text) {
  const svg::FontAdvances* font = font_for(family);
  std::vector<std::optional<double>> out;
  for (const char32_t c : utf8_to_code_points(text)) out.push_back(font ? font->advance(std::nullopt, c) : std::nullopt);
  return out;
}

}  // namespace tavro::pdf
