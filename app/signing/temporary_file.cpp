/*
 * Picks hidden sibling names and deletes what lies at them; an empty path marks an object that
 * owns nothing, so a moved-from one deletes nothing.
 */
#include "app/signing/temporary_file.hpp"

#include "app/state/document_id.hpp"

namespace tavro::app {

TemporaryFile TemporaryFile::beside(const std::filesystem::path& target) {
  const std::string name = "." + target.filename().string() + "." + new_uuid_v4() + ".tmp";
  return TemporaryFile(target.parent_path() / name);
}

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept {
  if (this != &other) {
    // The file owned so far is deleted before its path is overwritten, or it would be left behind.
    remove();
    path_ = std::move(other.path_);
    other.path_.clear();
  }
  return *this;
}

void TemporaryFile::remove() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

}  // namespace tavro::app
