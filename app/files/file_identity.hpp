#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tavro::app {

// Which bytes a path held: the file (device and inode) and its size and times. Writing to the file or
// renaming another over the path changes it; the change time cannot be set back from outside.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of what the path names now; absent when it cannot be read.
std::optional<FileIdentity> file_identity(const std::string& path);

// A file held open for reading, with the identity of what was opened.
class OpenedFile {
 public:
  static std::optional<OpenedFile> open(const std::string& path);
  OpenedFile(OpenedFile&& other) noexcept : fd_(other.fd_), identity_(other.identity_) { other.fd_ = -1; }
  OpenedFile& operator=(OpenedFile&&) = delete;
  OpenedFile(const OpenedFile&) = delete;
  ~OpenedFile();

  const FileIdentity& identity() const { return identity_; }
  // A path that names the opened file itself, whatever the original path names by now.
  std::string own_path() const;

 private:
  OpenedFile(int fd, FileIdentity identity) : fd_(fd), identity_(identity) {}
  int fd_;
  FileIdentity identity_;
};

}  // namespace tavro::app
