#pragma once

#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/support/result.hpp"
#include "core/zip/zip_output.hpp"
#include "core/zip/zip_stream_writer.hpp"

namespace tavro::converter {

// The parts of a package being written into output as they are added, each deflated at level 6 in the
// order added, all stamped with the time the package was started.
class PackageArchive {
 public:
  explicit PackageArchive(ZipOutput& output, std::time_t started = std::time(nullptr)) : zip_(output, started) {}

  Result<Unit, std::string> add(std::string_view name, std::span<const std::uint8_t> data);
  Result<Unit, std::string> add(std::string_view name, std::string_view text);
  // A part to write in pieces and then add, deflated as the others are.
  static DeflateStream start_part();
  static Result<ZipCompressedEntry, std::string> finish_part(DeflateStream part);
  Result<Unit, std::string> add(std::string_view name, const ZipCompressedEntry& part);
  bool contains(std::string_view name) const { return zip_.contains(name); }
  // Ends the archive: its central directory, flushed to the output.
  Result<Unit, std::string> finish();

 private:
  ZipStreamWriter zip_;
};

}  // namespace tavro::converter
