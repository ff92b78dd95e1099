#include "app/scan/folder_scan.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <utility>

#include <glib.h>

#include "app/commands/file_name.hpp"
#include "core/support/lower_case.hpp"
#include "core/support/utf.hpp"

namespace tavro::app {
namespace {

using FolderIdentity = std::pair<dev_t, ino_t>;

bool has_document_extension(const std::string& name) {
  const auto extension = file_extension_of(name);
  if (!extension) return false;
  return equals_ignoring_ascii_case(*extension, "dwf") || equals_ignoring_ascii_case(*extension, "dwfx") ||
         equals_ignoring_ascii_case(*extension, "pdf");
}

std::string lower_case_key(const std::string& path) {
  gchar* lowered = g_utf8_strdown(path.c_str(), static_cast<gssize>(path.size()));
  std::string key(lowered);
  g_free(lowered);
  return key;
}

class FolderWalk {
 public:
  std::vector<std::string> found;

  // Lists the folder's entries; every folder is entered once, so link cycles and link fans end.
  void enter(const std::string& folder, int depth, const struct stat& info) {
    if (!entered_.insert({info.st_dev, info.st_ino}).second) return;
    DIR* directory = opendir(folder.c_str());
    if (!directory) return;
    while (const dirent* entry = readdir(directory)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      const std::string path = folder.ends_with('/') ? folder + name : folder + "/" + name;
      struct stat target;
      if (stat(path.c_str(), &target) != 0) continue;  // broken link or no access
      if (S_ISDIR(target.st_mode)) {
        if (depth + 1 < kMaxScanDepth) enter(path, depth + 1, target);
      } else if (S_ISREG(target.st_mode) && name.front() != '.' && has_document_extension(name) &&
                 is_valid_utf8(path)) {
        found.push_back(path);
      }
    }
    closedir(directory);
  }

 private:
  std::set<FolderIdentity> entered_;
};

}  // namespace

Result<std::vector<std::string>, std::string> scan_folder_for_documents(const std::string& folder) {
  struct stat info;
  if (stat(folder.c_str(), &info) != 0) return fail("Pasta não encontrada: " + folder);
  if (!S_ISDIR(info.st_mode)) return fail("Não é uma pasta: " + folder);
  FolderWalk walk;
  walk.enter(folder, 0, info);
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(walk.found.size());
  for (std::string& path : walk.found) keyed.emplace_back(lower_case_key(path), std::move(path));
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> sorted;
  sorted.reserve(keyed.size());
  for (auto& [key, path] : keyed) sorted.push_back(std::move(path));
  return sorted;
}

}  // namespace tavro::app
