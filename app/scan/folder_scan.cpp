#include "app/scan/folder_scan.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "core/support/file_name.hpp"
#include "core/support/lower_case.hpp"
#include "core/support/utf.hpp"

namespace tavro::app {
namespace {

using FolderIdentity = std::pair<dev_t, ino_t>;

// Links can fan out without forming a cycle (each folder linking several times to the next); the walk
// stops after this many entries or folders, however the tree is linked.
constexpr std::size_t kMaxScanEntries = 1'000'000;
constexpr std::size_t kMaxScanFolders = 100'000;

bool has_document_extension(const std::string& name) {
  const auto extension = file_extension_of(name);
  if (!extension) return false;
  return equals_ignoring_ascii_case(*extension, "dwf") || equals_ignoring_ascii_case(*extension, "dwfx") ||
         equals_ignoring_ascii_case(*extension, "pdf");
}

class FolderWalk {
 public:
  std::vector<std::string> found;

  // Lists the folder's entries. A folder that is one of its own ancestors (reached again through a
  // link) is not entered, so link cycles end; other folders are entered under every path that reaches them.
  void enter(const std::string& folder, int depth, const struct stat& info) {
    const FolderIdentity identity{info.st_dev, info.st_ino};
    if (std::find(ancestors_.begin(), ancestors_.end(), identity) != ancestors_.end()) return;
    if (++folders_ > kMaxScanFolders) return;
    DIR* directory = opendir(folder.c_str());
    if (!directory) return;
    ancestors_.push_back(identity);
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
    ancestors_.pop_back();
    closedir(directory);
  }

 private:
  std::vector<FolderIdentity> ancestors_;
  std::size_t folders_ = 0;
  std::size_t entries_ = 0;
};

}  // namespace

Result<std::vector<std::string>, std::string> scan_folder_for_documents(const std::string& folder) {
  struct stat info;
  // No folder has a NUL byte in its name; the system would read the path only up to it.
  if (folder.find('\0') != std::string::npos || stat(folder.c_str(), &info) != 0) {
    return fail("Pasta não encontrada: " + folder);
  }
  if (!S_ISDIR(info.st_mode)) return fail("Não é uma pasta: " + folder);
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
