#include "converter/package_archive.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <system_error>

namespace tavro::converter {
namespace {

// Deflate level of every part.
constexpr int kDeflateLevel = 6;
// Attempts at a free temporary name before giving up.
constexpr int kTemporaryNameAttempts = 100;

std::string system_text(int error) { return std::error_code(error, std::system_category()).message(); }

std::filesystem::path temporary_beside(const std::filesystem::path& destination, std::mt19937_64& random) {
  const std::filesystem::path folder = destination.has_parent_path() ? destination.parent_path() : ".";
  return folder / ("." + destination.filename().string() + "." + std::to_string(random() % 1'000'000'000) + ".tmp");
}

}  // namespace

Result<Unit, std::string> PackageArchive::add(std::string_view name, std::span<const std::uint8_t> data) {
  auto added = zip_.add_deflated(name, data, kDeflateLevel);
  if (!added) return fail(added.error().message());
  names_.emplace(name);
  return Unit{};
}

Result<Unit, std::string> PackageArchive::add(std::string_view name, std::string_view text) {
  return add(name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Result<std::vector<std::uint8_t>, std::string> PackageArchive::finish() {
  auto bytes = zip_.finish();
  if (!bytes) return fail(bytes.error().message());
  return std::move(bytes).value();
}

Result<ReplacingFile, std::string> ReplacingFile::create(const std::filesystem::path& destination) {
  std::mt19937_64 random(std::random_device{}());
  struct stat existing {};
  const bool replaces = ::stat(destination.c_str(), &existing) == 0;
  if (replaces && S_ISDIR(existing.st_mode)) return fail(system_text(EISDIR));
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    std::filesystem::path temporary = temporary_beside(destination, random);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return fail(system_text(errno));
    // A replaced file keeps its permissions.
    if (replaces) ::fchmod(fd, existing.st_mode & 07777);
    return ReplacingFile(destination, std::move(temporary), fd);
  }
  return fail(system_text(EEXIST));
}

ReplacingFile::ReplacingFile(ReplacingFile&& other) noexcept
    : destination_(std::move(other.destination_)), temporary_(std::move(other.temporary_)), fd_(other.fd_) {
  other.fd_ = -1;
  other.temporary_.clear();
}

ReplacingFile::~ReplacingFile() { discard(); }

void ReplacingFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

Result<Unit, std::string> ReplacingFile::commit(std::span<const std::uint8_t> bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const ssize_t written = ::write(fd_, bytes.data() + at, bytes.size() - at);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) {
      const int error = errno;
      discard();
      return fail(system_text(error));
    }
    at += static_cast<std::size_t>(written);
  }
  const int synced = ::fsync(fd_) == 0 ? 0 : errno;
  const int closed = ::close(fd_) == 0 ? 0 : errno;
  fd_ = -1;
  if (synced != 0 || closed != 0) {
    discard();
    return fail(system_text(synced != 0 ? synced : closed));
  }
  if (::rename(temporary_.c_str(), destination_.c_str()) != 0) {
    const int error = errno;
    discard();
    return fail(system_text(error));
  }
  temporary_.clear();
  return Unit{};
}

}  // namespace tavro::converter
