#include "core/support/replace_file.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "core/support/write_all.hpp"

namespace tavro {
namespace {

// Attempts at a free temporary name before giving up.
constexpr int kNameAttempts = 100;
// Symbolic links followed before the target counts as a loop, as the system counts them.
constexpr int kLinkHops = 40;

using Replaced = Result<Unit, std::string>;

Replaced system_failure(int error) { return fail(std::string(std::strerror(error))); }

// The file a symbolic link leads to, through every link on the way; the target itself when it is no
// link. A dangling link leads to the file it names, which is then created.
Result<std::filesystem::path, int> followed(std::filesystem::path target) {
  for (int hop = 0; hop < kLinkHops; ++hop) {
    struct stat status {};
    if (::lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return target;
    std::error_code error;
    const std::filesystem::path next = std::filesystem::read_symlink(target, error);
    if (error) return fail(error.value());
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return fail(ELOOP);
}

bool all_digits(std::string_view text) {
  return !text.empty() && text.size() <= 9 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The process id in a temporary's name ".tmp-PID-N"; absent for any other name.
std::optional<pid_t> temporary_owner(std::string_view name) {
  constexpr std::string_view kPrefix = ".tmp-";
  if (!name.starts_with(kPrefix)) return std::nullopt;
  const std::string_view rest = name.substr(kPrefix.size());
  const auto dash = rest.find('-');
  if (dash == std::string_view::npos || !all_digits(rest.substr(0, dash)) || !all_digits(rest.substr(dash + 1)))
    return std::nullopt;
  return static_cast<pid_t>(std::stol(std::string(rest.substr(0, dash))));
}

// A process killed while writing leaves its temporary behind: this user's temporaries in the folder
// whose process no longer runs are removed.
void remove_dead_temporaries(const std::filesystem::path& folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, error)) {
    const auto owner = temporary_owner(entry.path().filename().string());
    if (!owner || *owner <= 0 || ::kill(*owner, 0) == 0 || errno != ESRCH) continue;
    struct stat info {};
    if (::lstat(entry.path().c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::getuid())
      ::unlink(entry.path().c_str());
  }
}

// A new file with a short name beside the target, open for writing.
Result<std::pair<std::filesystem::path, int>, int> create_temporary(const std::filesystem::path& target) {
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path folder = target.parent_path();
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::filesystem::path name =
        folder / (".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return std::pair{name, fd};
    if (errno != EEXIST) return fail(errno);
  }
  return fail(EEXIST);
}

}  // namespace

Replaced replace_file(const std::filesystem::path& requested, std::span<const std::uint8_t> bytes) {
  if (requested.native().find('\0') != std::string::npos) return system_failure(EINVAL);
  const auto target = followed(requested);
  if (!target) return system_failure(target.error());
  struct stat existing {};
  const bool exists = ::stat(target->c_str(), &existing) == 0;
  if (!exists && errno != ENOENT) return system_failure(errno);
  // A file nobody may write stays as it is, whoever runs the program.
  if (exists && S_ISREG(existing.st_mode) &&
      ((existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(target->c_str(), W_OK) != 0))
    return system_failure(EACCES);

  remove_dead_temporaries(target->parent_path());
  auto created = create_temporary(*target);
  if (!created) return system_failure(created.error());
  const auto [temporary, fd] = *created;
  bool written = true;
  if (exists && S_ISREG(existing.st_mode)) {
    // The replacement keeps the old file's permissions and, where allowed, its owner.
    [[maybe_unused]] const bool owned = ::fchown(fd, existing.st_uid, existing.st_gid) == 0;
    written = ::fchmod(fd, existing.st_mode & 07777) == 0;
  }
  written = written && write_all(fd, bytes) && ::fsync(fd) == 0;
  const int write_error = errno;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || std::rename(temporary.c_str(), target->c_str()) != 0) {
    const int error = !written ? write_error : errno;
    ::unlink(temporary.c_str());
    return system_failure(error);
  }
  return Unit{};
}

}  // namespace tavro
