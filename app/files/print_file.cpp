/*
 * Creates the PDF files handed over for printing in a folder private to the user, and clears out
 * old ones. print_folder makes and checks the folder; write_print_file takes the folder as given,
 * so it relies on its caller to have done that. Each write first removes expired files, then
 * claims a new name, lets content fill the file and keeps it only if every step succeeded. The
 * start-up variant does the clearing alone and never creates the folder.
 */
#include "app/files/print_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/files/print_file_names.hpp"

namespace tavro::app {
namespace {

// Names tried when several prints end in the same millisecond.
constexpr int kNameAttempts = 100;

std::string system_error_text(int error) { return std::strerror(error); }

// lstat does not follow links, so a link to a folder is refused. The mask 077 covers all group and
// other bits: mode 0700 passes, 0750 does not.
bool is_private_folder(const std::filesystem::path& folder) {
  struct stat info {};
  return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
         (info.st_mode & 077) == 0;
}

void remove_old_print_files(const std::filesystem::path& folder, std::chrono::system_clock::time_point now) {
  std::error_code error;
  // With the error code, a folder that cannot be opened gives an empty loop instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (!is_print_file_name(entry.path().filename().string())) continue;
    struct stat info {};
    // Links and folders stay, even under a matching name.
    if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    const auto modified = std::chrono::system_clock::from_time_t(info.st_mtime);
    // A file that is exactly kPrintFileAge old is kept; the removal is best effort and its failure
    // ignored.
    if (now - modified > kPrintFileAge) ::unlink(entry.path().c_str());
  }
}

}  // namespace

Result<std::filesystem::path, std::string> print_folder(const std::filesystem::path& temporary_folder) {
  const std::filesystem::path folder = print_folder_path(temporary_folder);
  // An existing entry is no error yet; the checks below decide whether it can be used.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail(system_error_text(errno));
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return fail(system_error_text(errno));
  if (!is_private_folder(folder)) return fail(folder.string() + ": " + system_error_text(EACCES));
  return folder;
}

void remove_old_print_files_at_start(const std::filesystem::path& temporary_folder,
                                     std::chrono::system_clock::time_point now) {
  const std::filesystem::path folder = print_folder_path(temporary_folder);
  if (is_private_folder(folder)) remove_old_print_files(folder, now);
}

void remove_old_print_files_at_start() {
  std::error_code error;
  const auto temporary = std::filesystem::temp_directory_path(error);
  if (!error) remove_old_print_files_at_start(temporary, std::chrono::system_clock::now());
}

Result<std::filesystem::path, std::string> write_print_file(const std::filesystem::path& folder,
                                                            std::chrono::system_clock::time_point now,
                                                            const PrintFileContent& content) {
  remove_old_print_files(folder, now);
  // Clamped to 0 because a clock before 1970 would put a minus sign in the name, which
  // is_print_file_name does not match, and the file would never be cleared out.
  const auto millis = std::max<std::int64_t>(
      0, std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count());
  const std::string stem = "tavro_print_" + std::to_string(millis);
  std::filesystem::path path;
  int fd = -1;
  // Tries stem.pdf, then stem_1.pdf up to stem_99.pdf. O_EXCL makes the claim atomic, so two
  // prints in one millisecond cannot share a file.
  for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
    path = folder / (attempt == 0 ? stem + ".pdf" : stem + "_" + std::to_string(attempt) + ".pdf");
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Only a taken name is worth another attempt; other errors end the search.
    if (fd < 0 && errno != EEXIST) return fail(system_error_text(errno));
  }
  if (fd < 0) return fail(system_error_text(EEXIST));
  // On success the stream owns fd, and fclose closes both.
  std::FILE* file = ::fdopen(fd, "wb");
  if (!file) {
    // Saved before close and unlink can change errno.
    const int open_error = errno;
    ::close(fd);
    ::unlink(path.c_str());
    return fail(system_error_text(open_error));
  }
  auto written = content(file);
  // Has to be asked before fclose, after which the stream is gone. The stream's error flag carries
  // no errno, hence the general EIO.
  const int write_error = std::ferror(file) != 0 ? EIO : 0;
  // Buffered bytes are flushed here, so a full disk may show up only now.
  const int close_error = std::fclose(file) == 0 ? 0 : errno;
  if (!written || write_error != 0 || close_error != 0) {
    ::unlink(path.c_str());
    // The text from content comes first, as it is closest to the cause.
    if (!written) return fail(std::move(written).error());
    return fail(system_error_text(close_error != 0 ? close_error : write_error));
  }
  return path;
}

}  // namespace tavro::app
