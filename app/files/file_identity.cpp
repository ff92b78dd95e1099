/*
 * Tells whether a path still holds the same bytes by comparing what stat reports. OpenedFile takes
 * its identity from the open descriptor, while file_identity asks the path afresh, so comparing
 * the two shows a replaced or rewritten file.
 */
#include "app/files/file_identity.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavro::app {
namespace {

std::int64_t nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

FileIdentity identity_of(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
          static_cast<std::int64_t>(info.st_size), nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
}

}  // namespace

std::optional<FileIdentity> file_identity(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return identity_of(info);
}

std::optional<OpenedFile> OpenedFile::open(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting for a writer when the path names a pipe, which the
  // check below then refuses.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  return OpenedFile(fd, identity_of(info));
}

OpenedFile::~OpenedFile() {
  // A moved-from object holds -1 and closes nothing.
  if (fd_ >= 0) ::close(fd_);
}

// Valid only inside this process and while this object keeps the descriptor open.
std::string OpenedFile::own_path() const { return "/proc/self/fd/" + std::to_string(fd_); }

}  // namespace tavro::app
