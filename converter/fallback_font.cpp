#include "converter/fallback_font.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "core/support/generic_font_family.hpp"
#include "core/support/lower_case.hpp"
#include "core/support/system_font_file.hpp"

namespace tavro::converter {
namespace {

bool is_font_program_file(const std::filesystem::path& path) {
  const std::string extension = unicode_lower(path.extension().string());
  return extension == ".ttf" || extension == ".otf";
}

std::optional<SharedBytes> read_program(const std::filesystem::path& path) {
  std::vector<std::uint8_t> bytes = read_font_file(path.string());
  if (bytes.empty()) return std::nullopt;
  return SharedBytes(std::move(bytes));
}

// The generic family the family's words ask for, with their weight and slant.
std::string generic_stand_in(std::string_view family) {
  const FontFamilyTraits traits = font_family_traits(family);
  std::string name = traits.generic == GenericFontFamily::Serif       ? "serif"
                     : traits.generic == GenericFontFamily::Monospace ? "monospace"
                                                                      : "sans-serif";
  if (traits.bold) name += " bold";
  if (traits.italic) name += " italic";
  return name;
}

}  // namespace

FallbackFonts package_fallback_fonts(const FallbackFonts& fonts) {
  using Found = std::map<std::string, std::optional<FallbackFont>, std::less<>>;
  const auto looked_up = std::make_shared<Found>(), stand_ins = std::make_shared<Found>();
  const auto look_up = [&fonts](Found& found, std::string_view family) -> const std::optional<FallbackFont>& {
    auto known = found.find(family);
    if (known == found.end()) known = found.emplace(std::string(family), fonts(family)).first;
    return known->second;
  };
  return [=](std::string_view family) -> std::optional<FallbackFont> {
    if (looked_up->size() < kMostLookedUpFamilies || looked_up->contains(family)) return look_up(*looked_up, family);
    return look_up(*stand_ins, generic_stand_in(family));
  };
}

std::optional<FallbackFont> system_fallback_font(std::string_view family) {
  const auto face = system_font_file(family);
  if (!face || face->index != 0 || !is_font_program_file(face->path)) return std::nullopt;
  static std::mutex lock;
  static std::map<std::string, std::optional<SharedBytes>> programs;  // by file
  const std::lock_guard guard(lock);
  auto [entry, added] = programs.try_emplace(face->path);
  if (added) entry->second = read_program(face->path);
  if (!entry->second) return std::nullopt;
  return FallbackFont{std::filesystem::path(face->path).filename().string(), *entry->second};
}

}  // namespace tavro::converter
