#include "app/shell/core/openable_path.hpp"

#include <glib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>

#include "core/support/utf.hpp"

namespace tavro::shell {
namespace {

// Made once per run, mode 0700.
const std::string& links_folder() {
  static std::once_flag once;
  static std::string folder;
  std::call_once(once, [] {
    std::error_code error;
    std::string pattern = (std::filesystem::temp_directory_path(error) / "tavro2d-names-XXXXXX").string();
    if (!error && mkdtemp(pattern.data())) folder = pattern;
  });
  return folder;
}

}  // namespace

std::string openable_path(const std::string& path) {
  if (is_valid_utf8(path)) return path;
  const std::string& folder = links_folder();
  if (folder.empty()) return {};
  static std::atomic<unsigned> next{0};
  const std::string name = std::filesystem::path(path).filename().string();
  gchar* valid = g_utf8_make_valid(name.c_str(), static_cast<gssize>(name.size()));
  // A folder of its own per link keeps the name, and with it the extension the back-end looks at.
  const std::filesystem::path own = std::filesystem::path(folder) / std::to_string(next++);
  const std::filesystem::path link = own / valid;
  g_free(valid);
  std::error_code error;
  std::filesystem::create_directory(own, error);
  if (!error) std::filesystem::create_symlink(std::filesystem::absolute(path, error), link, error);
  return error ? std::string() : link.string();
}

}  // namespace tavro::shell
