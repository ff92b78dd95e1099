#include "converter/fallback_font.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/support/generic_font_family.hpp"

namespace tavro::converter {
namespace {

// A family's fonts in order of preference: the Windows font's file name, then common Linux ones.
struct Candidates {
  const char* windows;
  std::vector<const char*> linux_paths;
};

std::optional<SharedBytes> load_first_font(const Candidates& candidates) {
  std::vector<std::filesystem::path> paths;
  if (const char* root = std::getenv("SYSTEMROOT")) paths.push_back(std::filesystem::path(root) / "Fonts" / candidates.windows);
  paths.insert(paths.end(), candidates.linux_paths.begin(), candidates.linux_paths.end());
  for (const auto& path : paths) {
    std::ifstream file(path, std::ios::binary);
    if (!file) continue;
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (!bytes.empty()) return SharedBytes(std::move(bytes));
  }
  return std::nullopt;
}

FallbackFonts load_fallback_fonts() {
  FallbackFonts fonts;
  fonts.sans_serif = load_first_font({"arial.ttf",
                                      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                       "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"}});
  fonts.serif = load_first_font({"times.ttf",
                                 {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
                                  "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf"}});
  fonts.monospace = load_first_font({"cour.ttf",
                                     {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
                                      "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf"}});
  return fonts;
}

}  // namespace

const std::optional<SharedBytes>& FallbackFonts::for_family(std::string_view family) const {
  switch (font_family_traits(family).generic) {
    case GenericFontFamily::Serif:
      if (serif) return serif;
      break;
    case GenericFontFamily::Monospace:
      if (monospace) return monospace;
      break;
    case GenericFontFamily::SansSerif:
      break;
  }
  return sans_serif;
}

const FallbackFonts& system_fallback_fonts() {
  static const FallbackFonts fonts = load_fallback_fonts();
  return fonts;
}

}  // namespace tavro::converter
