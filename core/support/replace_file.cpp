#include "core/support/replace_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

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

// The process id in a temporary's name ".tmp-PID-N", or ".tmp-PID-N.ANY" for a file a writer made beside
// its reserved temporary; absent for any other name.
std::optional<pid_t> temporary_owner(std::string_view name) {
  constexpr std::string_view kPrefix = ".tmp-";
  if (!name.starts_with(kPrefix)) return std::nullopt;
  std::string_view rest = name.substr(kPrefix.size());
  rest = rest.substr(0, rest.find('.'));
  const auto dash = rest.find('-');
  if (dash == std::string_view::npos || !all_digits(rest.substr(0, dash)) || !all_digits(rest.substr(dash + 1)))
    return std::nullopt;
  return static_cast<pid_t>(std::stol(std::string(rest.substr(0, dash))));
}

// A process killed while writing leaves its temporary behind: this user's temporaries in the folder
// whose process no longer runs are removed, the first time this process writes into the folder.
void remove_dead_temporaries(const std::filesystem::path& folder) {
  static std::mutex mutex;
  static std::unordered_set<std::string> swept;
  {
    const std::lock_guard lock(mutex);
    if (!swept.insert(folder.native()).second) return;
  }
  DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
  if (listing == nullptr) return;
  while (const dirent* entry = ::readdir(listing)) {
    const auto owner = temporary_owner(entry->d_name);
    if (!owner || *owner <= 0 || ::kill(*owner, 0) == 0 || errno != ESRCH) continue;
    struct stat info {};
    if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
        info.st_uid == ::getuid())
      ::unlinkat(::dirfd(listing), entry->d_name, 0);
  }
  ::closedir(listing);
}

// A new empty file with a short name beside the target, reserving that name.
Result<std::filesystem::path, int> create_temporary(const std::filesystem::path& target) {
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path folder = target.parent_path();
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::filesystem::path name =
        folder / (".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return name;
    }
    if (errno != EEXIST) return fail(errno);
  }
  return fail(EEXIST);
}

// The replacement keeps the old file's permissions and, where allowed, its owner.
bool take_identity(const std::filesystem::path& temporary, const struct stat& existing) {
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  [[maybe_unused]] const bool owned = ::fchown(fd, existing.st_uid, existing.st_gid) == 0;
  const bool kept = ::fchmod(fd, existing.st_mode & 07777) == 0;
  ::close(fd);
  return kept;
}

Replaced write_bytes(const std::filesystem::path& temporary, std::span<const std::uint8_t> bytes) {
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return system_failure(errno);
  const bool written = write_all(fd, bytes) && ::fsync(fd) == 0;
  const int write_error = errno;
  if (::close(fd) != 0 && written) return system_failure(errno);
  if (!written) return system_failure(write_error);
  return Unit{};
}

// Copies the complete temporary over the file itself, for a file that other hard links also name: a
// rename would leave them with the old content. Only a failure while copying (a full disk) leaves the
// file partly written.
Replaced copy_over(const std::filesystem::path& temporary, const std::filesystem::path& target) {
  const int from = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
  if (from < 0) return system_failure(errno);
  const int to = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
  if (to < 0) {
    const int error = errno;
    ::close(from);
    return system_failure(error);
  }
  std::vector<std::uint8_t> buffer(1 << 16);
  off_t size = 0;
  ssize_t got = 0;
  bool copied = true;
  while (copied && (got = ::read(from, buffer.data(), buffer.size())) != 0) {
    copied = got > 0 ? write_all(to, std::span(buffer.data(), static_cast<std::size_t>(got))) : errno == EINTR;
    if (got > 0) size += got;
  }
  copied = copied && ::ftruncate(to, size) == 0 && ::fsync(to) == 0;
  const int error = errno;
  ::close(from);
  if (::close(to) != 0 && copied) return system_failure(errno);
  if (!copied) return system_failure(error);
  return Unit{};
}

}  // namespace

Replaced replace_file_by(const std::filesystem::path& requested, const TemporaryWriter& write_temporary) {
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
  auto temporary = create_temporary(*target);
  if (!temporary) return system_failure(temporary.error());
  // Before the content, so it is never readable more widely than the old file; again after, in case the
  // writer replaced the temporary.
  const bool keeps_identity = exists && S_ISREG(existing.st_mode);
  Replaced written = Unit{};
  if (keeps_identity && !take_identity(*temporary, existing)) written = system_failure(errno);
  if (written) written = write_temporary(*temporary);
  if (written && keeps_identity && !take_identity(*temporary, existing)) written = system_failure(errno);
  if (written && keeps_identity && existing.st_nlink > 1) {
    written = copy_over(*temporary, *target);
    ::unlink(temporary->c_str());
    return written;
  }
  if (written && std::rename(temporary->c_str(), target->c_str()) != 0) written = system_failure(errno);
  if (!written) ::unlink(temporary->c_str());
  return written;
}

Replaced replace_file(const std::filesystem::path& target, std::span<const std::uint8_t> bytes) {
  return replace_file_by(target, [bytes](const std::filesystem::path& temporary) { return write_bytes(temporary, bytes); });
}

Replaced replace_file_streamed(const std::filesystem::path& target, std::string_view saving_failure,
                               const StreamedContent& content) {
  std::optional<std::string> content_failure;
  auto saved = replace_file_by(target, [&](const std::filesystem::path& temporary) -> Replaced {
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return system_failure(errno);
    errno = 0;
    auto written = content(file);
    // The failed write's own reason (a full disk), which nothing after it has had cause to change.
    const int write_error = std::ferror(file) == 0 ? 0 : errno != 0 ? errno : EIO;
    const int close_error = std::fclose(file) == 0 ? 0 : errno;
    if (write_error != 0 || close_error != 0) return system_failure(write_error != 0 ? write_error : close_error);
    if (!written) {
      content_failure = std::move(written).error();
      return fail(*content_failure);
    }
    return Unit{};
  });
  if (content_failure) return fail(std::move(*content_failure));
  if (!saved) return fail(std::string(saving_failure) + saved.error());
  return Unit{};
}

}  // namespace tavro
