#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/support/result.hpp"
#include "core/zip/zip_writer.hpp"

namespace tavro::converter {

// The parts of a package being written, each deflated at level 6 in the order added, all stamped with
// the time the package was started.
class PackageArchive {
 public:
  explicit PackageArchive(std::time_t started = std::time(nullptr)) : zip_(started) {}

  Result<Unit, std::string> add(std::string_view name, std::span<const std::uint8_t> data);
  Result<Unit, std::string> add(std::string_view name, std::string_view text);
  bool contains(std::string_view name) const { return names_.contains(name); }
  // Ends the archive (central directory) and hands out its bytes.
  Result<std::vector<std::uint8_t>, std::string> finish();

 private:
  ZipWriter zip_;
  std::set<std::string, std::less<>> names_;
};

// A file written beside its destination and moved over it only once complete, so that a failure never
// leaves a damaged file at the destination and an existing file there is replaced at once.
class ReplacingFile {
 public:
  // Creates the temporary file in the destination's folder; the error is the system's text.
  static Result<ReplacingFile, std::string> create(const std::filesystem::path& destination);
  ReplacingFile(ReplacingFile&& other) noexcept;
  ReplacingFile& operator=(ReplacingFile&&) = delete;
  ~ReplacingFile();

  // Writes all bytes, flushes them to the disk and renames the file into place.
  Result<Unit, std::string> commit(std::span<const std::uint8_t> bytes);

 private:
  ReplacingFile(std::filesystem::path destination, std::filesystem::path temporary, int fd)
      : destination_(std::move(destination)), temporary_(std::move(temporary)), fd_(fd) {}
  void discard();

  std::filesystem::path destination_, temporary_;
  int fd_ = -1;
};

}  // namespace tavro::converter
