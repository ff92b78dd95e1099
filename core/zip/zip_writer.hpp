#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/core_error.hpp"
#include "core/support/result.hpp"

namespace tavro {

// An entry whose data was compressed by the caller, for methods the writer does not compress itself.
struct ZipCompressedEntry {
  std::uint16_t method = 0;
  std::uint16_t flags = 0;  // general-purpose bits of the method (for LZMA, bit 1: end marker present)
  std::vector<std::uint8_t> data;
  std::uint32_t crc = 0;  // of the uncompressed bytes
  std::uint64_t size = 0;  // uncompressed
};

// Raw deflate (RFC 1951), as a zip entry holds it; level as zlib takes it (0 to 9, or -1 for the default).
Result<std::vector<std::uint8_t>, CoreError> deflate_raw(std::span<const std::uint8_t> data, int level);

// Writes a zip archive in memory, entries in the order added, every entry with the same fixed time.
// Archives over 4 GiB or with more than 65535 entries (which need ZIP64) are refused.
class ZipWriter {
 public:
  // 1980-01-01 00:00:00 UTC, the earliest time a zip entry can hold.
  static constexpr std::time_t kEarliestTime = 315532800;

  explicit ZipWriter(std::time_t entry_time = kEarliestTime);

  Result<Unit, CoreError> add_stored(std::string_view name, std::span<const std::uint8_t> data);
  // level as zlib takes it: 0 to 9, or -1 for the default.
  Result<Unit, CoreError> add_deflated(std::string_view name, std::span<const std::uint8_t> data, int level);
  Result<Unit, CoreError> add_compressed(std::string_view name, const ZipCompressedEntry& entry);

  // Ends the archive and hands out its bytes; the writer starts over empty.
  Result<std::vector<std::uint8_t>, CoreError> finish();
  Result<Unit, CoreError> finish_to_file(const std::filesystem::path& path);

 private:
  struct CentralRecord {
    std::string name;
    std::uint16_t method, flags;
    std::uint32_t crc, compressed_size, size, offset;
  };

  std::uint16_t dos_time_ = 0, dos_date_ = 0;
  std::vector<std::uint8_t> out_;
  std::vector<CentralRecord> central_;
};

}  // namespace tavro
