#pragma once

#include <filesystem>

namespace tavro::app {

// A file name beside a target, for a file that is removed when its owner goes; only the owner's
// rename can keep its content.
class TemporaryFile {
 public:
  // A fresh hidden name in the target's folder; nothing is created.
  static TemporaryFile beside(const std::filesystem::path& target);

  TemporaryFile(TemporaryFile&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  TemporaryFile& operator=(TemporaryFile&& other) noexcept;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() { remove(); }

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit TemporaryFile(std::filesystem::path path) : path_(std::move(path)) {}
  void remove();

  std::filesystem::path path_;
};

}  // namespace tavro::app
