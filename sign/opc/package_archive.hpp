#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/support/result.hpp"
#include "sign/sign_error.hpp"

namespace tavro {
class ZipArchive;
}

namespace tavro::sign {

// Receives an entry's decompressed bytes piece by piece; answering false stops the reading.
using ChunkSink = std::function<bool(std::span<const std::uint8_t>)>;

// A package opened for signing or verifying: entries are streamed, never held whole unless asked for.
class PackageArchive {
 public:
  static Result<PackageArchive, SignError> open(const std::filesystem::path& path);

  PackageArchive(PackageArchive&&) noexcept;
  PackageArchive& operator=(PackageArchive&&) noexcept;
  ~PackageArchive();

  std::size_t size() const { return names_.size(); }
  const std::string& name(std::size_t index) const { return names_[index]; }
  std::optional<std::size_t> find(std::string_view name) const;

  // The entry's bytes, CRC-checked when read to the end, handed to sink in pieces.
  Result<Unit, SignError> stream(std::size_t index, const ChunkSink& sink);
  // The whole entry, refused when it would pass cap bytes.
  Result<std::vector<std::uint8_t>, SignError> read(std::size_t index, std::uint64_t cap);
  // The entry's method can be decompressed by the archive library itself.
  bool library_decodes(std::size_t index) const;

  // The drawing core's reader over the same file, opened on first use: the one a writer copies from.
  Result<ZipArchive*, SignError> core_archive();

 private:
  struct Handle;
  explicit PackageArchive(std::unique_ptr<Handle> handle);

  std::unique_ptr<Handle> handle_;
  std::vector<std::string> names_;
};

}  // namespace tavro::sign
