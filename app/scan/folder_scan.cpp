#include "app/scan/folder_scan.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <unordered_set>
#include <utility>

#include "core/support/file_name.hpp"
#include "app/scan/virtual_file_systems.hpp"
#include "core/support/argument_excerpt.hpp"
#include "core/support/lower_case.hpp"
#include "core/support/utf.hpp"

namespace tavro::app {
namespace {

using FolderIdentity = std::pair<dev_t, ino_t>;

// The walk stops after this many entries or folders, however large the tree.
constexpr std::size_t kMaxScanEntries = 1'000'000;
constexpr std::size_t kMaxScanFolders = 100'000;

bool has_document_extension(const std::string& name) {
  const auto extension = file_extension_of(name);
  if (!extension) return false;
  return equals_ignoring_ascii_case(*extension, "dwf") || equals_ignoring_ascii_case(*extension, "dwfx") ||
         equals_ignoring_ascii_case(*extension, "pdf");
}

struct FolderIdentityHash {
  std::size_t operator()(const FolderIdentity& identity) const {
    return std::hash<dev_t>()(identity.first) * 31 + std::hash<ino_t>()(identity.second);
  }
};

class FolderWalk {
 public:
  std::vector<std::string> found;

  // Lists the folder's entries. Each folder is entered once, under the first path that reaches it, so
  // link cycles and links fanning out end; folders of virtual file systems are not entered at all.
  void enter(const std::string& folder, int depth, const struct stat& info) {
    if (virtual_devices_.contains(info.st_dev)) return;
    if (!visited_.insert({info.st_dev, info.st_ino}).second) return;
    if (visited_.size() > kMaxScanFolders) return;
    DIR* directory = opendir(folder.c_str());
    if (!directory) return;
    while (const dirent* entry = readdir(directory)) {
      if (++entries_ > kMaxScanEntries) break;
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
  const std::unordered_set<dev_t> virtual_devices_ = virtual_file_system_devices();
  std::unordered_set<FolderIdentity, FolderIdentityHash> visited_;
  std::size_t entries_ = 0;
};

}  // namespace

Result<std::vector<std::string>, std::string> scan_folder_for_documents(const std::string& folder) {
  struct stat info;
  // No folder has a NUL byte in its name; the system would read the path only up to it.
  if (folder.find('\0') != std::string::npos || stat(folder.c_str(), &info) != 0) {
    return fail("Pasta não encontrada: " + argument_excerpt(folder));
  }
  if (!S_ISDIR(info.st_mode)) return fail("Não é uma pasta: " + argument_excerpt(folder));
  FolderWalk walk;
  walk.enter(folder, 0, info);
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(walk.found.size());
  for (std::string& path : walk.found) keyed.emplace_back(unicode_lower(path), std::move(path));
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> sorted;
  sorted.reserve(keyed.size());
  for (auto& [key, path] : keyed) sorted.push_back(std::move(path));
  return sorted;
}

}  // namespace tavro::app
