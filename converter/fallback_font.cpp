#include "converter/fallback_font.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <vector>

#include "core/support/lower_case.hpp"
#include "core/support/system_font_file.hpp"

namespace tavro::converter {
namespace {

bool is_font_program_file(const std::filesystem::path& path) {
  const std::string extension = unicode_lower(path.extension().string());
  return extension == ".ttf" || extension == ".otf";
}

std::optional<SharedBytes> read_program(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (bytes.empty()) return std::nullopt;
  return SharedBytes(std::move(bytes));
}

}  // namespace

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
