#pragma once

#include <cstdint>
#include <ctime>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/core_error.hpp"
#include "core/support/result.hpp"
#include "core/zip/zip_deflate.hpp"
#include "core/zip/zip_output.hpp"

namespace tavro {

class ZipArchive;

// Writes a zip archive into an output as its entries are added: each entry's local header and data go
// out at once, and only its central-directory record is kept until the archive is finished. Entries
// come in the order added, every one with the same fixed time; a name already added is refused. A
// failure to write the output is an Io error, the others Zip errors; after a failure the output holds
// no complete archive.
class ZipStreamWriter {
 public:
  // 1980-01-01 00:00:00 UTC, the earliest time a zip entry can hold; later than 2107 gives it too.
  static constexpr std::time_t kEarliestTime = 315532800;

  explicit ZipStreamWriter(ZipOutput& output, std::time_t entry_time = kEarliestTime);

  Result<Unit, CoreError> add_stored(std::string_view name, std::span<const std::uint8_t> data);
  // level as zlib takes it: 0 to 9, or -1 for the default.
  Result<Unit, CoreError> add_deflated(std::string_view name, std::span<const std::uint8_t> data, int level);
  // Written as given, its CRC and size trusted; not for stored data, whose CRC the writer computes itself.
  Result<Unit, CoreError> add_compressed(std::string_view name, const ZipCompressedEntry& entry);
  // Entry `index` of `source` under its own name: a deflated entry as it is stored, without decompressing;
  // any other decompressed within the source's caps and deflated at `level`.
  Result<Unit, CoreError> copy_entry(ZipArchive& source, std::size_t index, int level);

  bool contains(std::string_view name) const { return names_.contains(name); }

  // Writes the central directory and the end records, and flushes the output.
  Result<Unit, CoreError> finish();

 private:
  struct Header;
  Result<Unit, CoreError> claim(std::string_view name);
  Result<Unit, CoreError> write(std::span<const std::uint8_t> bytes);
  // The local header, then the central record kept for the end.
  Result<Unit, CoreError> begin_entry(const Header& header);
  Result<Unit, CoreError> add_entry(const Header& header, std::span<const std::uint8_t> data);

  ZipOutput& output_;
  std::uint16_t dos_time_ = 0, dos_date_ = 0;
  std::uint64_t written_ = 0;
  std::uint64_t entries_ = 0;
  bool zip64_ = false;  // a central record needs 64-bit fields
  std::vector<std::uint8_t> central_;
  std::set<std::string, std::less<>> names_;
};

}  // namespace tavro
