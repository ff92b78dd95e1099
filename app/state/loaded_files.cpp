/*
 * Looks documents up by path in a list ordered by use and answers only while the stored identity
 * matches; keep leaves at most one entry per path.
 */
#include "app/state/loaded_files.hpp"

#include <algorithm>

namespace tavro::app {

std::optional<Document> LoadedFiles::find(const std::string& path, const FileIdentity& identity) {
  const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.path == path; });
  if (it == entries_.end() || it->identity != identity) return std::nullopt;
  // Splicing relinks the node without copying the document, and the iterator stays valid for the
  // return.
  entries_.splice(entries_.begin(), entries_, it);
  return it->document;
}

void LoadedFiles::keep(const std::string& path, const FileIdentity& identity, const Document& document) {
  std::erase_if(entries_, [&](const Entry& e) { return e.path == path; });
  if (capacity_ == 0) return;
  entries_.push_front(Entry{path, identity, document});
  if (entries_.size() > capacity_) entries_.pop_back();
}

}  // namespace tavro::app
