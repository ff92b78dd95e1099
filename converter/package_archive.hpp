#pragma once

#include <cstdint>
#include <ctime>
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
  // A part to write in pieces and then add, deflated as the others are.
  static DeflateStream start_part();
  static Result<ZipCompressedEntry, std::string> finish_part(DeflateStream part);
  Result<Unit, std::string> add(std::string_view name, ZipCompressedEntry part);
  bool contains(std::string_view name) const { return zip_.contains(name); }
  // Ends the archive (central directory) and hands out its bytes.
  Result<std::vector<std::uint8_t>, std::string> finish();

 private:
  ZipWriter zip_;
};

}  // namespace tavro::converter
