#pragma once

#include <cstddef>
#include <list>
#include <optional>
#include <string>

#include "app/files/file_identity.hpp"
#include "core/model/document.hpp"

namespace tavro::app {

// The documents the most recently read files gave, as read, so opening an unchanged file again gives
// a copy that shares the decoded primitives and resource bytes instead of reading them anew. Least
// recently used entries are dropped beyond the capacity. Not thread-safe: AppState keeps it behind a
// mutex.
class LoadedFiles {
 public:
  explicit LoadedFiles(std::size_t capacity) : capacity_(capacity) {}

  // A copy of what path gave when it had this identity, made the most recent; nothing otherwise.
  std::optional<Document> find(const std::string& path, const FileIdentity& identity);
  // Keeps a copy of what path gave with this identity, in place of any older one of the path.
  void keep(const std::string& path, const FileIdentity& identity, const Document& document);

  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::string path;
    FileIdentity identity;
    Document document;
  };
  std::list<Entry> entries_;  // most recently used first
  std::size_t capacity_;
};

}  // namespace tavro::app
