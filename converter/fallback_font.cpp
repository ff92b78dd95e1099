#include "converter/fallback_font.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tavro::converter {
namespace {

// The system's sans-serif fonts in order of preference: Windows' font folder, then common Linux ones.
std::vector<std::filesystem::path> candidate_paths() {
  std::vector<std::filesystem::path> paths;
  if (const char* root = std::getenv("SYSTEMROOT")) paths.push_back(std::filesystem::path(root) / "Fonts" / "arial.ttf");
  paths.emplace_back("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  paths.emplace_back("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf");
  return paths;
}

std::optional<SharedBytes> load_first_font() {
  for (const auto& path : candidate_paths()) {
    std::ifstream file(path, std::ios::binary);
    if (!file) continue;
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (!bytes.empty()) return SharedBytes(std::move(bytes));
  }
  return std::nullopt;
}

}  // namespace

std::optional<SharedBytes> system_fallback_font() {
  static const std::optional<SharedBytes> font = load_first_font();
  return font;
}

}  // namespace tavro::converter
