/*
 * Finds fonts to embed for families a document names. system_fallback_font() asks the system for a
 * face and embeddable_font() makes it a file of its own, while package_fallback_fonts() wraps any
 * such lookup with a memory and a limit on distinct families.
 */
#include "converter/fallback_font.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "core/support/generic_font_family.hpp"
#include "core/support/system_font_file.hpp"
#include "converter/standalone_face.hpp"

namespace tavro::converter {
namespace {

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
  // Shared pointers, so that copies of the returned function use the same two maps. The maps have
  // no lock.
  const auto looked_up = std::make_shared<Found>(), stand_ins = std::make_shared<Found>();
  const auto look_up = [&fonts](Found& found, std::string_view family) -> const std::optional<FallbackFont>& {
    auto known = found.find(family);
    // A family without a font is remembered too, as an empty value, and isn't looked up again.
    if (known == found.end()) known = found.emplace(std::string(family), fonts(family)).first;
    return known->second;
  };
  return [=](std::string_view family) -> std::optional<FallbackFont> {
    if (looked_up->size() < kMostLookedUpFamilies || looked_up->contains(family)) return look_up(*looked_up, family);
    return look_up(*stand_ins, generic_stand_in(family));
  };
}

std::optional<FallbackFont> embeddable_font(const SystemFontFile& face) {
  const std::vector<std::uint8_t> file = read_font_file(face.path);
  std::optional<std::vector<std::uint8_t>> program = standalone_face(file, face.index);
  // Face 2 of "noto.ttc" with PostScript outlines becomes "noto-2.otf"; face 0 gets no number.
  if (!program) return std::nullopt;
  // Named after the face, by its outlines, as a collection's faces have no file name of their own.
  std::string file_name = std::filesystem::path(face.path).stem().string() +
                                (face.index != 0 ? "-" + std::to_string(face.index) : "") +
                                (has_postscript_outlines(*program) ? ".otf" : ".ttf");
  return FallbackFont{std::move(file_name), SharedBytes(std::move(*program))};
}

std::optional<FallbackFont> system_fallback_font(std::string_view family) {
  static std::mutex lock;
  static std::map<std::pair<std::string, int>, std::optional<FallbackFont>> fonts;  // by face
  for (const std::string& asked : {std::string(family), generic_stand_in(family)}) {
    const auto face = system_font_file(asked);
    if (!face) continue;
    const std::lock_guard guard(lock);
    // Keyed by face and not by family, so families that resolve to the same face share one font. A
    // face that can't be embedded stays as an empty entry, and the loop goes on to the generic
    // name.
    auto [entry, added] = fonts.try_emplace({face->path, face->index});
    if (added) entry->second = embeddable_font(*face);
    if (entry->second) return entry->second;
  }
  return std::nullopt;
}

}  // namespace tavro::converter
